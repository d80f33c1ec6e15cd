/*
 * Turns a geocoder answer into one comma-joined place text and stores it in the handler until the
 * window's poll reads it.
 */
#include "info/MyCLGeocodeCompletionHandlerMBS.h"

void MyCLGeocodeCompletionHandlerMBS::Event_Completed(const platform::Placemarks& placemarks)
{
    for (const platform::Placemark& placemark : placemarks)
        Paikkatieto_ = placemark.name + QStringLiteral(", ") + placemark.locality + QStringLiteral(", ") + placemark.country;
}

QString MyCLGeocodeCompletionHandlerMBS::AnnaPaikkatieto() const
{
    return Paikkatieto_;
}
