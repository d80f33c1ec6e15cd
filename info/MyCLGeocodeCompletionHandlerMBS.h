#pragma once

#include "platform/location/Placemark.h"

#include <QString>

// Receives the geocoder's answer for one information window and keeps the place text that the
// window's poll copies into the summary strip.
class MyCLGeocodeCompletionHandlerMBS {
public:
    // Every placemark in turn sets the text to "name, locality, country" (empty parts kept), so
    // the last one stands; no placemarks leave the text as it was.
    void Event_Completed(const platform::Placemarks& placemarks);

    // The place text; empty until an answer with a placemark has come.
    QString AnnaPaikkatieto() const;
    const QString& Paikkatieto() const { return Paikkatieto_; }

private:
    QString Paikkatieto_;
};
