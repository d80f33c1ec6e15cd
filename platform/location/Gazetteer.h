#pragma once

#include "platform/location/Placemark.h"

namespace platform {

// The libgeonames gazetteer (about 24,000 cities with their region and country) searched for the
// city nearest to a position. The cities are indexed once, on the first question, in a k-d tree of
// points on the unit sphere, so a question after that costs a few dozen distance computations.
// Part of the location module (see LocationFunctions).
class Gazetteer {
public:
    static bool available();
    // The nearest city and its great-circle distance in kilometres; false when there is none.
    static bool nearest(double latitude, double longitude, Placemark* city, double* kilometres);
    static void prepareIndex();
};

} // namespace platform
