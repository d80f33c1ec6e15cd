#pragma once

#include "platform/location/MapRegion.h"

#include <QSizeF>

namespace platform {

// The arithmetic between a region of the earth and the zoom level of a Web-Mercator tile map.
// Degrees everywhere; view sizes in the map's own pixels; at zoom z the world is
// tileSize * 2^z pixels wide.
class RegionFit {
public:
    // The largest latitude that a Web-Mercator map can show.
    static constexpr double kMercatorLimit = 85.05112877980659;
    // The smallest span accepted; anything finer than this is far below one pixel of any tile map.
    static constexpr double kMinimumSpan = 1e-7;

    // A latitude in [-90, 90] and a longitude in [-180, 180]; a value that is not a number gives 0.
    static double clampLatitude(double latitude);
    static double clampLongitude(double longitude);
    // A latitude span in [kMinimumSpan, 180] and a longitude span in [kMinimumSpan, 360]; a span
    // that is not a number or not positive gives kMinimumSpan.
    static double clampLatitudeSpan(double span);
    static double clampLongitudeSpan(double span);
    // The region with every part clamped as above.
    static MapRegion clamped(const MapRegion& region);

    // The zoom level at which the whole region just fits a view of the given size: the smaller of
    // the levels that fit its latitude span and its longitude span. A negative value when the view
    // has no area.
    static double zoomToFit(const MapRegion& region, const QSizeF& viewSize, double tileSize = 256.0);

    // The spans that a view of the given size shows around a centre latitude at a zoom level.
    static double longitudeSpanAt(double zoom, double viewWidth, double tileSize = 256.0);
    static double latitudeSpanAt(double centerLatitude, double zoom, double viewHeight, double tileSize = 256.0);
};

} // namespace platform
