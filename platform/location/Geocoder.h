#pragma once

#include "platform/location/Placemark.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {

// Offline geocoding over the libgeonames gazetteer (about 24,000 cities with their region and
// country): a position is answered with the nearest city within kMostKilometres, or with no
// placemark. Nothing ever goes to the network. The gazetteer is searched by the location module
// (Gazetteer), loaded on the first question; without the module there is no answer.
class Geocoder {
public:
    // Cities farther than this from the position are no answer: out at sea, in a desert or on
    // the ice the position then has no place name rather than a far-away one.
    static constexpr double kMostKilometres = 100.0;

    using Completion = std::function<void(const Placemarks&)>;

    // Whether geocoding can be offered: the gazetteer has cities.
    static bool available();

    // Starts geocoding of a coordinate text and returns at once. The answer (possibly empty) is
    // delivered later by the event loop, on context's thread, by calling completion; it is dropped
    // when context has been destroyed by then, so an answer for a closed window never arrives.
    // The text is a latitude and a longitude in decimal degrees with "." as the point, each
    // optionally followed by its hemisphere letter, separated by blanks: "60.1699N 24.9384E",
    // "-33.86 151.2". A text that is no such position is answered with no placemark.
    static void geocodeAddressString(const QString& address, QObject* context, Completion completion);

    // The same answer, given at once.
    static Placemarks placemarksFor(const QString& address);
    static Placemarks placemarksAt(double latitude, double longitude);

    // Reads a coordinate text as described at geocodeAddressString: signed degrees, south and west
    // negative. False for anything else (a missing part, extra words, group separators, a decimal
    // comma, a latitude beyond 90 or a longitude beyond 180, a number that is not finite).
    static bool parseCoordinates(const QString& address, double* latitude, double* longitude);

    // Builds the city index now instead of on the first question (benchmarks, warm-up).
    static void prepareIndex();
};

} // namespace platform
