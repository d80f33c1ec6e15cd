// The map view over tiles from a loopback server: tiles drawn, regions shown, map types, pins,
// and no request to any other address.
#include "platform/location/MapView.h"
#include "platform/location/RegionFit.h"
#include "support/CaseNames.h"
#include "support/MapTestSupport.h"
#include "support/TestEnvironment.h"

#include <QQuickWidget>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using platform::MapRegion;
using platform::MapType;
using platform::MapView;
using platform::TileSource;
using platform::TileSources;

namespace {

// The loopback server fills each layer's tiles with one colour (bound in SetUp), so a test tells
// which source is drawn from the share of the view's pixels near that colour; kPin is never given
// to the server and is looked for only where a pin is drawn.
const QColor kStandard(230, 200, 120);
const QColor kPin(0xe0, 0x20, 0x20);
const QColor kSatellite(40, 160, 40);
const QColor kHybrid(40, 40, 200);

// Each test gets its own loopback tile server and at most one view, which make() replaces and
// TearDown destroys.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The refusal list and the recorded log are emptied first, so TearDown and
        // NoViewIsMadeForUnusableSources see only what this test caused.
        testenv::NetworkGuard::clear();
        testenv::recorded().clear();
        // An ASSERT here stops the test before its body runs if the server could not open its
        // port.
        ASSERT_TRUE(server.isListening());
        server.setColour(QStringLiteral("standard"), kStandard);
        server.setColour(QStringLiteral("satellite"), kSatellite);
        server.setColour(QStringLiteral("hybrid"), kHybrid);
    }
    void TearDown() override
    {
        // The view goes first, so any request it makes up to its destruction is in the refusal
        // list checked next; any refused address fails the test and is named in the message.
        view.reset();
        EXPECT_TRUE(testenv::NetworkGuard::refused().isEmpty()) << qPrintable(testenv::NetworkGuard::refused().join(", "));
    }

    // The three sources are given in the order standard, satellite, hybrid;
    // ATypeServedByTheStandardSourceShowsTheStandardTiles relies on the second one serving
    // MapType::Satellite.
    TileSources layered() const
    {
        return TileSources(TileSource::fromTemplate(server.urlTemplate(QStringLiteral("standard"))),
                           TileSource::fromTemplate(server.urlTemplate(QStringLiteral("satellite"))),
                           TileSource::fromTemplate(server.urlTemplate(QStringLiteral("hybrid"))));
    }

    // Resetting destroys the previous view, so a test that calls make twice has one live view; the
    // view is shown so grab() paints it, and a null from create is returned for the caller to
    // assert on.
    MapView* make(const TileSources& sources)
    {
        view.reset(MapView::create(sources));
        if (view) {
            view->resize(600, 277);
            view->show();
        }
        return view.get();
    }

    // One span for both axes; the 600 by 277 view then shows that span exactly along one axis and
    // more along the other.
    static MapRegion regionAt(double lat, double lon, double span)
    {
        MapRegion r;
        r.center = QGeoCoordinate(lat, lon);
        r.latitudeDelta = span;
        r.longitudeDelta = span;
        return r;
    }

    testenv::LoopbackTileServer server;
    std::unique_ptr<MapView> view;
};

TEST_F(MapViewTest, DrawsTheTilesOfTheLoopbackServer)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(60.1699, 24.9384, 0.004), false);
    // Tiles arrive asynchronously, so the test polls for up to 10 s until 80% of the view has the
    // standard colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    EXPECT_GT(server.tilesServed(QStringLiteral("standard")), 0);
    // With the default map type only the standard source is asked for tiles.
    EXPECT_EQ(server.tilesServed(QStringLiteral("satellite")), 0);
    EXPECT_EQ(server.tilesServed(QStringLiteral("hybrid")), 0);
    // Every tile request names the application.
    ASSERT_FALSE(server.userAgents().isEmpty());
    for (const QString& agent : server.userAgents())
        EXPECT_TRUE(agent.startsWith(QStringLiteral("Pikselora/"))) << qPrintable(agent);
}

TEST_F(MapViewTest, TilesAreCachedInTheUsersCacheFolder)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(10, 10, 0.01), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    // The cache lives under the per-source-set cacheKey folder; the prefix check keeps the test's
    // cache inside the test environment's home.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map/")
        + layered().cacheKey();
    EXPECT_TRUE(folder.startsWith(testenv::homeDir()));
    // Tiles may be written to disk after they are drawn, hence a second wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(folder).entryList(QDir::Files).isEmpty(); }, 5000));
}

struct RegionCase {
    double latitude;
    double longitude;
    double span;
};

// "at -33.8688,151.209 span 0.004".
void PrintTo(const RegionCase& c, std::ostream* os)
{
    *os << "at " << c.latitude << ',' << c.longitude << " span " << c.span;
}

// Reuses the fixture's server and view for each parameterised region.
class MapViewRegionTest : public MapViewTest, public ::testing::WithParamInterface<RegionCase> {};

// The view is centred where asked and shows the whole span, exactly along one of its axes.
TEST_P(MapViewRegionTest, ShowsTheRequestedRegion)
{
    const RegionCase& c = GetParam();
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(c.latitude, c.longitude, c.span), false);
    // A change without animation is complete when setRegion returns, so the region can be read at
    // once.
    EXPECT_FALSE(v->isAnimating());
    const MapRegion shown = v->region();
    EXPECT_NEAR(shown.center.latitude(), c.latitude, 1e-7);
    EXPECT_NEAR(shown.center.longitude(), c.longitude, 1e-7);
    EXPECT_NEAR(v->centerCoordinate().latitude(), c.latitude, 1e-7);
    EXPECT_NEAR(v->centerCoordinate().longitude(), c.longitude, 1e-7);
    // With span 0.004 each axis must show at least 0.00396, and the smaller of the two must lie
    // within 0.00004 of 0.004.
    EXPECT_GE(shown.latitudeDelta, c.span * 0.99);
    EXPECT_GE(shown.longitudeDelta, c.span * 0.99);
    EXPECT_NEAR(std::min(shown.latitudeDelta, shown.longitudeDelta), c.span, c.span * 0.01);
}

// The cases cover the origin, both hemispheres, both sides of the prime meridian and spans from
// 0.004 to 1.0.
INSTANTIATE_TEST_SUITE_P(Regions, MapViewRegionTest,
    ::testing::Values(RegionCase{0, 0, 0.004}, RegionCase{-33.8688, 151.2093, 0.004},
                      RegionCase{60.1699, 24.9384, 0.004}, RegionCase{40.7128, -74.006, 0.05},
                      RegionCase{-54.8, -68.3, 1.0}),
    testenv::PrintedCaseName());

TEST_F(MapViewTest, ValuesOutsideTheValidRangesAreClamped)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    MapRegion r;
    // A pole lies beyond what the map's projection shows; spans that are no spans at all.
    r.center = QGeoCoordinate(90.0, -180.0);
    r.latitudeDelta = -1;
    r.longitudeDelta = std::numeric_limits<double>::quiet_NaN();
    v->setRegion(r, false);
    const MapRegion shown = v->region();
    // The nearest to the pole that the map's projection reaches.
    EXPECT_NEAR(shown.center.latitude(), 85.0511, 0.001);
    EXPECT_NEAR(shown.center.longitude(), -180.0, 1e-6);
    // Negative and NaN spans must not drive the zoom past 20.
    EXPECT_LE(v->zoomLevel(), 20.0);
    r.center = QGeoCoordinate(0, 0);
    // A span far larger than the world must not take the zoom below 0.
    r.latitudeDelta = 1e6;
    r.longitudeDelta = 1e6;
    v->setRegion(r, false);
    EXPECT_NEAR(v->region().center.latitude(), 0.0, 1e-6);
    EXPECT_GE(v->zoomLevel(), 0.0);
}

TEST_F(MapViewTest, AnAnimatedChangeMovesThereStepByStep)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(0, 0, 0.004), false);
    QSignalSpy changes(v, &MapView::regionChanged);
    v->setRegion(regionAt(0.001, 0.001, 0.008), true);
    // An animated change is still running when setRegion returns, so its end is polled for.
    EXPECT_TRUE(v->isAnimating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->isAnimating(); }, 20000));
    // How many frames the animation shows depends on how busy the machine is; it shows at least one.
    EXPECT_GE(changes.count(), 1);
    const MapRegion shown = v->region();
    EXPECT_NEAR(shown.center.latitude(), 0.001, 1e-7);
    EXPECT_NEAR(shown.center.longitude(), 0.001, 1e-7);
    // At the end the region matches the target as closely as an immediate change would.
    EXPECT_NEAR(std::min(shown.latitudeDelta, shown.longitudeDelta), 0.008, 0.008 * 0.01);
}

TEST_F(MapViewTest, EachMapTypeShowsTheTilesOfItsOwnSource)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(0, 0, 0.004), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    const struct {
        MapType type;
        QColor colour;
    } steps[] = {{MapType::Satellite, kSatellite}, {MapType::Hybrid, kHybrid}, {MapType::Standard, kStandard},
                 {MapType::Hybrid, kHybrid}};
    for (const auto& step : steps) {
        v->setMapType(step.type);
        EXPECT_EQ(v->mapType(), step.type);
        EXPECT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, step.colour) > 0.8; }, 10000))
            << int(step.type);
    }
    // Both other layers must actually have been fetched, not only drawn from some earlier state.
    EXPECT_GT(server.tilesServed(QStringLiteral("satellite")), 0);
    EXPECT_GT(server.tilesServed(QStringLiteral("hybrid")), 0);
}

TEST_F(MapViewTest, ATypeServedByTheStandardSourceShowsTheStandardTiles)
{
    const TileSource standard = TileSource::fromTemplate(server.urlTemplate(QStringLiteral("standard")));
    // The satellite slot is the standard source, so the Satellite type must draw standard-coloured
    // tiles.
    MapView* v = make(TileSources(standard, standard, TileSource::fromTemplate(server.urlTemplate(QStringLiteral("hybrid")))));
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(0, 0, 0.004), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    v->setMapType(MapType::Satellite);
    EXPECT_EQ(v->mapType(), MapType::Satellite);
    v->setMapType(MapType::Hybrid);
    // Hybrid is drawn first so that the later switch to Satellite has to change the picture back
    // to the standard colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kHybrid) > 0.8; }, 10000));
    v->setMapType(MapType::Satellite);
    EXPECT_EQ(v->mapType(), MapType::Satellite);
    EXPECT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    // An unknown number leaves the type alone.
    v->setMapType(static_cast<MapType>(7));
    EXPECT_EQ(v->mapType(), MapType::Satellite);
}

TEST_F(MapViewTest, APinIsDrawnWhereItWasPut)
{
    MapView* v = make(layered());
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(-33.8688, 151.2093, 0.004), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    EXPECT_EQ(maptest::share(v, kPin), 0.0);
    v->addPin(v->centerCoordinate());
    ASSERT_EQ(v->pins().size(), 1);
    EXPECT_NEAR(v->pins()[0].latitude(), -33.8688, 1e-7);
    EXPECT_NEAR(v->pins()[0].longitude(), 151.2093, 1e-7);
    // The pin's head stands just above the point it marks, in the middle of the view.
    const QPoint head(v->width() / 2, v->height() / 2 - 16);
    EXPECT_TRUE(QTest::qWaitFor([&] { return maptest::near(v->grab().toImage().pixelColor(head), kPin); }, 10000));
    EXPECT_TRUE(maptest::near(v->grab().toImage().pixelColor(20, 20), kStandard));
}

TEST_F(MapViewTest, TheAttributionIsShownWithTheTiles)
{
    // One source with an attribution for all three types.
    const auto withCredit = [&](const QString& layer) {
        const TileSource s(server.urlTemplate(layer), QStringLiteral("png"), QStringLiteral("Example maps"),
                           QStringLiteral("Example contributors"), 19);
        return TileSources(s, s, s);
    };
    // The share of the standard colour in the bottom-left strip, 250 by 30 pixels, where an
    // attribution notice would be drawn.
    const auto cornerShare = [](MapView* v) {
        const QImage frame = v->grab().toImage();
        return maptest::share(frame.copy(0, frame.height() - 30, 250, 30), kStandard);
    };
    MapView* plain = make(layered());
    ASSERT_NE(plain, nullptr);
    plain->setRegion(regionAt(0, 0, 0.004), false);
    // Sources without an attribution leave that strip almost entirely tile colour, which gives the
    // baseline for the credited view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cornerShare(plain) > 0.99; }, 10000));

    MapView* credited = make(withCredit(QStringLiteral("standard")));
    ASSERT_NE(credited, nullptr);
    credited->setRegion(regionAt(0, 0, 0.004), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(credited, kStandard) > 0.8; }, 10000));
    // The notice covers part of the bottom-left corner.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cornerShare(credited) < 0.95; }, 10000));
}

// Tiles that cannot be had leave the map empty; nothing else is asked for them.
TEST_F(MapViewTest, MissingTilesAreNotFetchedFromAnywhereElse)
{
    // The server serves no tiles under this path, so every request for one fails.
    const TileSource absent = TileSource::fromTemplate(
        QStringLiteral("http://127.0.0.1:%1/absent/{z}-{x}-{y}.png").arg(server.port()));
    MapView* v = make(TileSources(absent, absent, absent));
    ASSERT_NE(v, nullptr);
    v->setRegion(regionAt(0, 0, 0.004), false);
    // At least four requests must reach the server before the type and region change; another four
    // must follow it, and none may be served or go elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestsSeen() >= 4; }, 10000));
    v->setMapType(MapType::Satellite);
    v->setRegion(regionAt(1, 1, 0.004), false);
    const int before = server.requestsSeen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestsSeen() >= before + 4; }, 10000));
    EXPECT_EQ(server.tilesServed(), 0);
    // With no tile drawn, almost no pixel has the standard colour.
    EXPECT_LT(maptest::share(v, kStandard), 0.01);
}

TEST_F(MapViewTest, NoViewIsMadeForUnusableSources)
{
    // A template without a scheme gives no view, and a warning is the last line logged.
    EXPECT_EQ(MapView::create(TileSources::everyTypeFrom(QStringLiteral("127.0.0.1/no-scheme"))), nullptr);
    ASSERT_FALSE(testenv::recorded().logLines.isEmpty());
    EXPECT_TRUE(testenv::recorded().logLines.last().startsWith(QStringLiteral("(Warning) The map cannot be shown")));
    EXPECT_EQ(server.tilesServed(), 0);
}

TEST_F(MapViewTest, TheEnvironmentVariableChoosesTheServer)
{
    // The override lasts for this test; create() without sources then takes the server from it.
    maptest::TileUrlOverride url(server.urlTemplate(QStringLiteral("hybrid")));
    view.reset(MapView::create());
    ASSERT_NE(view, nullptr);
    view->resize(400, 300);
    view->show();
    view->setRegion(regionAt(0, 0, 0.004), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return maptest::share(view.get(), kHybrid) > 0.8; }, 10000));
    // Every tile served came from the hybrid layer named by the override.
    EXPECT_EQ(server.tilesServed(), server.tilesServed(QStringLiteral("hybrid")));
}

} // namespace
