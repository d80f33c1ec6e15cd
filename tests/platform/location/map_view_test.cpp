// The map view over tiles from a loopback server: tiles drawn, regions shown, map types, pins,
// and no request to any other address.
#include "platform/location/MapView.h"
#include "platform/location/RegionFit.h"
#include "support/MapTestSupport.h"
#include "support/TestEnvironment.h"

#include <QQuickWidget>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::MapRegion;
using platform::MapType;
using platform::MapView;
using platform::TileSource;
using platform::TileSources;

namespace {

const QColor kStandard(200, 40, 40);
const QColor kSatellite(40, 160, 40);
const QColor kHybrid(40, 40, 200);

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::NetworkGuard::clear();
        testenv::recorded().clear();
        ASSERT_TRUE(server.isListening());
        server.setColour(QStringLiteral("standard"), kStandard);
        server.setColour(QStringLiteral("satellite"), kSatellite);
        server.setColour(QStringLiteral("hybrid"), kHybrid);
    }
    void TearDown() override
    {
        view.reset();
        EXPECT_TRUE(testenv::NetworkGuard::refused().isEmpty()) << qPrintable(testenv::NetworkGuard::refused().join(", "));
    }

    TileSources layered() const
    {
        return TileSources(TileSource::fromTemplate(server.urlTemplate(QStringLiteral("standard"))),
                           TileSource::fromTemplate(server.urlTemplate(QStringLiteral("satellite"))),
                           TileSource::fromTemplate(server.urlTemplate(QStringLiteral("hybrid"))));
    }

    MapView* make(const TileSources& sources)
    {
        view.reset(MapView::create(sources));
        if (view) {
            view->resize(600, 277);
            view->show();
        }
        return view.get();
    }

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return maptest::share(v, kStandard) > 0.8; }, 10000));
    EXPECT_GT(server.tilesServed(QStringLiteral("standard")), 0);
    EXPECT_EQ(server.tilesServed(QStringLiteral("satellite")), 0);
    // Every tile request names the application.
    for (const QString& agent : server.userAgents()) EXPECT_TRUE(agent.startsWith(QStringLiteral("Pikselora/"))) << qPrintable(agent);
}
} // namespace
