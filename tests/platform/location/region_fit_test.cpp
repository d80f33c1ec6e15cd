// The arithmetic between regions and zoom levels, and the clamping of coordinates and spans.
#include "platform/location/RegionFit.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::MapRegion;
using platform::RegionFit;

namespace {

// Tests how RegionFit keeps single values inside coordinate and span ranges, and how it turns a
// region and a view size into a zoom level. The clamp test sends one input through all four clamp
// functions and checks each result against one row of expectations. The fit tests call zoomToFit,
// then feed the zoom back into longitudeSpanAt and latitudeSpanAt, so those two must undo the fit.
// NaN and the infinities are named here so the rows can use them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One input and the result expected from each clamp. Taken together, the rows bound latitude to
// [-90, 90], longitude to [-180, 180], latitude span to at most 180 and longitude span to at most
// 360. Spans below kMinimumSpan are raised to it, and 0.004 passes unchanged.
struct ClampCase {
    double in;
    double latitude;
    double longitude;
    double latitudeSpan;
    double longitudeSpan;
};

// The value clamped: "value -33.8688", "value minus infinity".
void PrintTo(const ClampCase& c, std::ostream* os)
{
    *os << "value ";
    if (std::isnan(c.in))
        *os << "NaN";
    else if (std::isinf(c.in))
        *os << (c.in < 0 ? "minus infinity" : "infinity");
    else
        *os << c.in;
}

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, KeepsEveryValueInItsRange)
{
    const ClampCase& c = GetParam();
    // The same input can hit different bounds. For example, 151.2093 is a valid longitude and span
    // but becomes 90 as a latitude.
    EXPECT_DOUBLE_EQ(RegionFit::clampLatitude(c.in), c.latitude);
    EXPECT_DOUBLE_EQ(RegionFit::clampLongitude(c.in), c.longitude);
    EXPECT_DOUBLE_EQ(RegionFit::clampLatitudeSpan(c.in), c.latitudeSpan);
    EXPECT_DOUBLE_EQ(RegionFit::clampLongitudeSpan(c.in), c.longitudeSpan);
}

// 500 and infinity hit every upper bound (90, 180, 180, 360). Negative values, minus infinity and
// 1e-12 give kMinimumSpan as a span. NaN gives 0 for both coordinates and kMinimumSpan for both
// spans.
INSTANTIATE_TEST_SUITE_P(Values, ClampTest,
    ::testing::Values(ClampCase{0.0, 0.0, 0.0, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan},
                      ClampCase{0.004, 0.004, 0.004, 0.004, 0.004},
                      ClampCase{-33.8688, -33.8688, -33.8688, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan},
                      ClampCase{151.2093, 90.0, 151.2093, 151.2093, 151.2093},
                      ClampCase{-200.0, -90.0, -180.0, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan},
                      ClampCase{500.0, 90.0, 180.0, 180.0, 360.0},
                      ClampCase{kInf, 90.0, 180.0, 180.0, 360.0},
                      ClampCase{-kInf, -90.0, -180.0, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan},
                      ClampCase{kNaN, 0.0, 0.0, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan},
                      ClampCase{1e-12, 1e-12, 1e-12, RegionFit::kMinimumSpan, RegionFit::kMinimumSpan}),
    testenv::PrintedCaseName());

// A region's centre and spans in degrees, and the view's width and height in pixels.
struct FitCase {
    double latitude;
    double longitude;
    double latitudeSpan;
    double longitudeSpan;
    double width;
    double height;
};

// "at 60.1699,24.9384 span 0.004x0.004 in 600x277": the region and the view's size.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << "at " << c.latitude << ',' << c.longitude << " span " << c.latitudeSpan << 'x' << c.longitudeSpan << " in "
        << c.width << 'x' << c.height;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

// At the fitted zoom the view shows at least the requested spans, and exactly one of them.
TEST_P(FitTest, TheWholeRegionJustFits)
{
    const FitCase& c = GetParam();
    MapRegion r;
    r.center = QGeoCoordinate(c.latitude, c.longitude);
    r.latitudeDelta = c.latitudeSpan;
    r.longitudeDelta = c.longitudeSpan;
    const double zoom = RegionFit::zoomToFit(r, QSizeF(c.width, c.height));
    const double shownLon = RegionFit::longitudeSpanAt(zoom, c.width);
    const double shownLat = RegionFit::latitudeSpanAt(c.latitude, zoom, c.height);
    // The relative tolerance of 1e-9 allows float rounding. Without it, a span that fits exactly
    // could read as slightly too small.
    EXPECT_GE(shownLon, c.longitudeSpan * (1 - 1e-9));
    EXPECT_GE(shownLat, c.latitudeSpan * (1 - 1e-9));
    // The zoom is set by the tighter of the two dimensions, so that span comes back within 1e-6
    // and the other is larger. For example, 10x40 degrees in 800x200 leaves one of them shown with
    // room to spare.
    const bool lonFits = std::abs(shownLon - c.longitudeSpan) <= c.longitudeSpan * 1e-6;
    const bool latFits = std::abs(shownLat - c.latitudeSpan) <= c.latitudeSpan * 1e-6;
    EXPECT_TRUE(lonFits || latFits) << shownLat << " x " << shownLon;
}

INSTANTIATE_TEST_SUITE_P(Regions, FitTest,
    ::testing::Values(FitCase{0, 0, 0.004, 0.004, 600, 277}, FitCase{-33.8688, 151.2093, 0.004, 0.004, 600, 277},
                      FitCase{60.1699, 24.9384, 0.004, 0.004, 600, 277}, FitCase{0, 0, 0.002, 0.01, 600, 277},
                      FitCase{45, -120, 1.0, 1.0, 300, 600}, FitCase{0, 0, 10, 40, 800, 200}),
    testenv::PrintedCaseName());

TEST(RegionFitTest, KnownZoomLevels)
{
    MapRegion r;
    r.center = QGeoCoordinate(0, 0);
    // The whole world's width in a 256-pixel view is zoom 0; half of it is zoom 1.
    r.latitudeDelta = 1e-3;
    r.longitudeDelta = 360;
    // The latitude span of 1e-3 is tiny next to 360 degrees, so the longitude span alone decides
    // the zoom in both checks.
    EXPECT_NEAR(RegionFit::zoomToFit(r, QSizeF(256, 256)), 0.0, 1e-9);
    r.longitudeDelta = 180;
    EXPECT_NEAR(RegionFit::zoomToFit(r, QSizeF(256, 256)), 1.0, 1e-9);
    // Halving both spans is one zoom level closer.
    r.latitudeDelta = 0.004;
    r.longitudeDelta = 0.004;
    const double z = RegionFit::zoomToFit(r, QSizeF(600, 277));
    r.latitudeDelta = 0.002;
    r.longitudeDelta = 0.002;
    // Halving both spans adds exactly 1.0 to the zoom, so the zoom grows with the base-2 logarithm
    // of the inverse span.
    EXPECT_NEAR(RegionFit::zoomToFit(r, QSizeF(600, 277)) - z, 1.0, 1e-6);
}

TEST(RegionFitTest, AViewWithoutAreaHasNoZoom)
{
    MapRegion r;
    r.center = QGeoCoordinate(0, 0);
    r.latitudeDelta = r.longitudeDelta = 0.004;
    // A zero width or zero height gives a negative zoom, never zero or positive, so callers can
    // tell that no zoom exists.
    EXPECT_LT(RegionFit::zoomToFit(r, QSizeF(0, 277)), 0.0);
    EXPECT_LT(RegionFit::zoomToFit(r, QSizeF(600, 0)), 0.0);
}

} // namespace
