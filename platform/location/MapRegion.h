#pragma once

#include <QGeoCoordinate>

namespace platform {

// An area of the earth: its centre and its extent in degrees of latitude and of longitude.
struct MapRegion {
    QGeoCoordinate center;
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
};

} // namespace platform
