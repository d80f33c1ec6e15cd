/*
 * Converts between a region of the earth and a Web-Mercator zoom level. Every input is first
 * passed through the clamp helpers, which map NaN to 0 or to the minimum span, so the logarithms
 * below never see zero or NaN. zoomToFit works out one level per axis and keeps the smaller one;
 * the span functions go the other way for a given zoom. Longitude maps linearly onto pixels, while
 * latitude goes through the Mercator northing, so a latitude span depends on its centre.
 */
#include "platform/location/RegionFit.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Web-Mercator northing of a latitude, in radians of the projected plane.
double mercatorY(double latitude)
{
    // Clamping to kMercatorLimit keeps tan finite at ±90°. At the limit the result is about ±π, so
    // the world's projected height is 2π, the same as its width.
    const double phi = qDegreesToRadians(std::clamp(latitude, -RegionFit::kMercatorLimit, RegionFit::kMercatorLimit));
    return std::log(std::tan(M_PI / 4.0 + phi / 2.0));
}

// The inverse of mercatorY: y = 0 gives 0°, and y = π gives about 85.05°.
double latitudeOfMercatorY(double y)
{
    return qRadiansToDegrees(2.0 * std::atan(std::exp(y)) - M_PI / 2.0);
}

double clampOrZero(double value, double limit)
{
    // std::clamp would pass NaN through unchanged, so NaN is caught first.
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, -limit, limit);
}

double clampSpan(double span, double limit)
{
    // Zero, negative and NaN spans all become the minimum, so the divisions in zoomToFit never
    // divide by zero.
    if (std::isnan(span) || span <= 0.0) return RegionFit::kMinimumSpan;
    return std::clamp(span, RegionFit::kMinimumSpan, limit);
}
} // namespace

double RegionFit::clampLatitude(double latitude)
{
    return clampOrZero(latitude, 90.0);
}

double RegionFit::clampLongitude(double longitude)
{
    return clampOrZero(longitude, 180.0);
}

double RegionFit::clampLatitudeSpan(double span)
{
    return clampSpan(span, 180.0);
}

double RegionFit::clampLongitudeSpan(double span)
{
    return clampSpan(span, 360.0);
}

MapRegion RegionFit::clamped(const MapRegion& region)
{
    MapRegion out;
    out.center = QGeoCoordinate(clampLatitude(region.center.latitude()), clampLongitude(region.center.longitude()));
    out.latitudeDelta = clampLatitudeSpan(region.latitudeDelta);
    out.longitudeDelta = clampLongitudeSpan(region.longitudeDelta);
    return out;
}

double RegionFit::zoomToFit(const MapRegion& region, const QSizeF& viewSize, double tileSize)
{
    // The comparisons are negated so that NaN sizes are rejected as well.
    if (!(viewSize.width() > 0.0) || !(viewSize.height() > 0.0) || !(tileSize > 0.0)) return -1.0;
    const MapRegion r = clamped(region);
    // The world is tileSize·2^z pixels wide over 360°, so solve for z. For example, a 512 px view,
    // 256 px tiles and a 360° span give log2(2) = 1.
    const double zoomForLongitude = std::log2(360.0 * viewSize.width() / (tileSize * r.longitudeDelta));
    const double lat = r.center.latitude();
    // Both ends are clamped to the Mercator limit, so a span reaching past a pole counts only up
    // to the limit.
    const double dy = mercatorY(lat + r.latitudeDelta / 2.0) - mercatorY(lat - r.latitudeDelta / 2.0);
    // dy is 0 when both ends clamp to the same limit, for example centre 90° with span 1°. Then
    // only the longitude decides.
    if (!(dy > 0.0)) return zoomForLongitude;
    // The projected height of 2π corresponds to tileSize·2^z pixels.
    const double zoomForLatitude = std::log2(2.0 * M_PI * viewSize.height() / (tileSize * dy));
    // The smaller zoom shows more of the earth, so both spans fit.
    return std::min(zoomForLongitude, zoomForLatitude);
}

double RegionFit::longitudeSpanAt(double zoom, double viewWidth, double tileSize)
{
    // The inverse of the longitude formula in zoomToFit.
    return 360.0 * viewWidth / (tileSize * std::exp2(zoom));
}

double RegionFit::latitudeSpanAt(double centerLatitude, double zoom, double viewHeight, double tileSize)
{
    const double dy = 2.0 * M_PI * viewHeight / (tileSize * std::exp2(zoom));
    const double y = mercatorY(centerLatitude);
    // The same projected height covers fewer degrees toward a pole, so the result shrinks as the
    // centre latitude grows.
    return latitudeOfMercatorY(y + dy / 2.0) - latitudeOfMercatorY(y - dy / 2.0);
}

} // namespace platform
