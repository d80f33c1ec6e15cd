// The map panel over tiles from the test's own loopback server: design, the delayed centring and
// pin, zooming, map types from both controls, and the panel without a map.
#include "info/CCkartta.h"
#include "platform/base/Localization.h"
#include "platform/location/MapView.h"
#include "platform/shell/SegmentedControl.h"
#include "support/CaseNames.h"
#include "support/MapTestSupport.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QQuickWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using platform::MapType;

namespace {

// kTile is the colour of every tile the loopback server paints, used when measuring tile coverage.
// kPin is the colour looked for just above the map's centre. kQuick shortens both delays, centring
// and pin, to 20 ms.
const QColor kTile(230, 200, 120);
const QColor kPin(0xe0, 0x20, 0x20);
const CCkartta::Delays kQuick{20, 20};

// This converts a QString into a std::string for gtest messages and string comparisons.
std::string s(const QString& text)
{
    return text.toStdString();
}

class CCkarttaTest : public ::testing::Test {
protected:
    // English is forced so that menu and segment titles match the English strings. The tile
    // address is then pointed at the loopback server's tiles.
    void SetUp() override
    {
        testenv::NetworkGuard::clear();
        testenv::recorded().clear();
        platform::Localization::setForcedLanguage(QStringLiteral("en"));
        ASSERT_TRUE(server.isListening());
        server.setColour(QStringLiteral("tiles"), kTile);
        url = std::make_unique<maptest::TileUrlOverride>(server.urlTemplate(QStringLiteral("tiles")));
    }
    // Open menus are closed and the panel is destroyed before the tile override is removed and the
    // language is reset.
    void TearDown() override
    {
        closeMenus();
        panel.reset();
        url.reset();
        platform::Localization::setForcedLanguage(QString());
        // Nothing went anywhere but the loopback server.
        EXPECT_TRUE(testenv::NetworkGuard::refused().isEmpty()) << s(testenv::NetworkGuard::refused().join(", "));
    }

    // Closing one popup can make another the active one, so the loop runs until none is left.
    static void closeMenus()
    {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // Assigning to panel destroys any earlier panel. The position texts are set before the panel
    // is shown.
    CCkartta* make(const QString& latti, const QString& longi, const CCkartta::Delays& delays = kQuick)
    {
        panel = std::make_unique<CCkartta>(nullptr, delays);
        panel->setLatti(latti);
        panel->setLongi(longi);
        panel->show();
        return panel.get();
    }

    // Waits for the centring and the pin.
    static bool settled(CCkartta* k)
    {
        // Polls for up to 10 s while the event loop runs: one pin must exist and the map must have
        // stopped animating.
        return QTest::qWaitFor([&] { return k->Pins().size() == 1 && !k->mapview()->isAnimating(); }, 10000);
    }

    static bool tilesShown(CCkartta* k)
    {
        // More than 80 percent of the map view's pixels must be near the tile colour.
        return QTest::qWaitFor([&] { return maptest::share(k->mapview(), kTile) > 0.8; }, 10000);
    }

    static void clickSegment(platform::SegmentedControl* control, int index)
    {
        // The click lands at the centre of the segment's rectangle, in the control's own
        // coordinates.
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->segmentRect(index).center());
    }

    static bool zoomDone(CCkartta* k)
    {
        return QTest::qWaitFor([&] { return !k->mapview()->isAnimating(); }, 10000);
    }

    // Opens the context menu over the map, as a right click there does, and returns it.
    QMenu* contextMenu()
    {
        QWidget* target = panel->mapview()->quickWidget();
        const QPoint at(100, 100);
        // The event is sent synchronously to the quick widget at (100, 100), together with its
        // global position. The menu it opens is then the active popup, or null if none opened.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    void choose(const QString& text)
    {
        QMenu* menu = contextMenu();
        ASSERT_NE(menu, nullptr);
        // Actions are matched by their exact text. The first match is triggered and the menu is
        // closed. If none matches, the test fails by name.
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                a->trigger();
                closeMenus();
                return;
            }
        }
        FAIL() << "no item " << s(text);
    }

    // Members are destroyed in reverse order, so the panel goes first, then the tile override, and
    // the server last.
    testenv::LoopbackTileServer server;
    std::unique_ptr<maptest::TileUrlOverride> url;
    std::unique_ptr<CCkartta> panel;
};

TEST_F(CCkarttaTest, DesignAndControls)
{
    // Default delays are used, so the defaults can be checked below.
    CCkartta* k = make(QString(), QString(), CCkartta::Delays());
    EXPECT_EQ(k->size(), QSize(600, 300));
    EXPECT_EQ(k->focusPolicy(), Qt::NoFocus);
    ASSERT_NE(k->mapview(), nullptr);
    // The map view spans the width and is 277 high. The control row sits below it at y 279.
    EXPECT_EQ(k->mapview()->geometry(), QRect(0, 0, 600, 277));
    // The map view stays hidden until the centring timer fires.
    EXPECT_FALSE(k->mapview()->isVisible());
    EXPECT_TRUE(k->Pins().isEmpty());
    EXPECT_TRUE(k->KohdeInfoIkkuna().isNull());

    EXPECT_TRUE(k->Timer1()->isActive());
    EXPECT_TRUE(k->Timer1()->isSingleShot());
    EXPECT_EQ(k->Timer1()->interval(), 1500);
    // The pin timer is idle at first. The next test shows the centring handler starting it.
    EXPECT_FALSE(k->Timer2()->isActive());
    EXPECT_TRUE(k->Timer2()->isSingleShot());
    EXPECT_EQ(k->Timer2()->interval(), 1000);

    platform::SegmentedControl* type = k->SegmentedControl1();
    EXPECT_EQ(type->selectionMode(), platform::SegmentedControl::SelectionMode::One);
    ASSERT_EQ(type->count(), 3);
    const char* titles[] = {"Map", "Satellite", "Hybrid"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s(type->segmentTitle(i)), titles[i]);
        EXPECT_EQ(type->segmentWidth(i), 110);
    }
    EXPECT_EQ(type->selectedIndex(), 0);
    // Three segments of 110 make the control 330 wide. With its right edge 20 pixels in, its x is
    // 600 - 20 - 330 = 250.
    EXPECT_EQ(type->geometry(), QRect(600 - 20 - 330, 279, 330, 24));

    platform::SegmentedControl* zoom = k->SegmentedControl2();
    EXPECT_EQ(zoom->selectionMode(), platform::SegmentedControl::SelectionMode::None);
    ASSERT_EQ(zoom->count(), 2);
    EXPECT_EQ(s(zoom->segmentTitle(0)), "+");
    // U+2013, an en dash, is the minus segment's title.
    EXPECT_EQ(zoom->segmentTitle(1), QString(QChar(0x2013)));
    EXPECT_EQ(zoom->geometry(), QRect(27, 279, 104, 24));
    EXPECT_TRUE(type->isEnabled());
    EXPECT_TRUE(zoom->isEnabled());

    // Widened by its window: the map widens, the controls keep to their edges.
    k->resize(900, 300);
    EXPECT_EQ(k->mapview()->geometry(), QRect(0, 0, 900, 277));
    // right() is x + width - 1, so a 20-pixel margin from 900 gives 879.
    EXPECT_EQ(type->geometry().right(), 900 - 20 - 1);
    EXPECT_EQ(zoom->geometry().left(), 27);
}

TEST_F(CCkarttaTest, TheMapAppearsAfter1500MsAndThePin1000MsLater)
{
    QElapsedTimer clock;
    clock.start();
    CCkartta* k = make(QStringLiteral("-33.8688"), QStringLiteral("151.2093"), CCkartta::Delays());
    ASSERT_NE(k->mapview(), nullptr);
    // Precise single-shot timers never fire early, so the elapsed times are lower bounds; what the
    // panel holds is read right after each timer's own handler has run.
    EXPECT_TRUE(k->Timer1()->isSingleShot());
    EXPECT_TRUE(k->Timer2()->isSingleShot());
    EXPECT_EQ(k->Timer1()->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(k->Timer2()->timerType(), Qt::PreciseTimer);
    qint64 shownAt = -1;
    qint64 pinnedAt = -1;
    bool visibleAtCentring = false, pinsEmptyAtCentring = false, pinTimerRunning = false;
    // These handlers record the state at the centring: the map is visible, there is no pin yet,
    // and the pin timer is already running.
    QObject::connect(k->Timer1(), &QTimer::timeout, k, [&] {
        shownAt = clock.elapsed();
        visibleAtCentring = k->mapview()->isVisible();
        pinsEmptyAtCentring = k->Pins().isEmpty();
        pinTimerRunning = k->Timer2()->isActive();
    });
    QObject::connect(k->Timer2(), &QTimer::timeout, k, [&] { pinnedAt = clock.elapsed(); });
    // Waits up to 30 s, while the event loop runs, for the pin timer to fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinnedAt >= 0; }, 30000));
    EXPECT_GE(shownAt, 1500);
    EXPECT_TRUE(visibleAtCentring);
    EXPECT_TRUE(pinsEmptyAtCentring);
    EXPECT_TRUE(pinTimerRunning);
    // Because the centring starts the pin timer, the pin comes at least 1000 ms after it.
    EXPECT_GE(pinnedAt - shownAt, 1000);
    EXPECT_FALSE(k->Timer1()->isActive());
    EXPECT_FALSE(k->Timer2()->isActive());
    EXPECT_EQ(k->Pins().size(), 1);
}

// latti and longi are the texts given to the panel. latitude and longitude are the position they
// are expected to yield.
struct CentringCase {
    const char* latti;
    const char* longi;
    double latitude;
    double longitude;
};

// The texts of the position: "latitude -33.8688, longitude 151.2093" ("none" for an empty one).
void PrintTo(const CentringCase& c, std::ostream* os)
{
    *os << "latitude " << (*c.latti ? c.latti : "none") << ", longitude " << (*c.longi ? c.longi : "none");
}

class CCkarttaCentringTest : public CCkarttaTest, public ::testing::WithParamInterface<CentringCase> {};

// The map is centred on the position at a 0.004-degree span, drawn from the loopback tiles,
// and the pin follows at the shown centre.
TEST_P(CCkarttaCentringTest, CentresAtTheCloseSpanAndPinsTheCentre)
{
    const CentringCase& c = GetParam();
    CCkartta* k = make(QString::fromLatin1(c.latti), QString::fromLatin1(c.longi));
    ASSERT_NE(k->mapview(), nullptr);
    // The cases show the parsing: text that does not parse gives 0, a trailing tail is ignored
    // ("12.5abc" gives 12.5), and values out of range are clamped to ±90 and ±180.
    EXPECT_EQ(k->imagePosition(), QGeoCoordinate(c.latitude, c.longitude));
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->mapview()->isVisible(); }, 10000));
    const platform::MapRegion shown = k->mapview()->region();
    // The shown centre is clamped to ±85.0511 even where the parsed position is ±90.
    EXPECT_NEAR(shown.center.latitude(), std::clamp(c.latitude, -85.0511, 85.0511), 1e-4);
    EXPECT_NEAR(shown.center.longitude(), c.longitude, 1e-6);
    // The span check is skipped for the two ±90 cases, whose centre is clamped.
    if (std::abs(c.latitude) < 85) {
        EXPECT_NEAR(std::min(shown.latitudeDelta, shown.longitudeDelta), 0.004, 0.004 * 0.01);
    }
    ASSERT_TRUE(settled(k));
    // The pin equals the map's actual centre, which for the clamped cases differs from the parsed
    // position.
    EXPECT_EQ(k->Pins()[0], k->mapview()->centerCoordinate());
    ASSERT_EQ(k->mapview()->pins().size(), 1);
    EXPECT_TRUE(tilesShown(k));
    EXPECT_GT(server.tilesServed(), 0);
    // The pin colour is sampled 16 pixels above the map's centre.
    const QPoint head(k->mapview()->width() / 2, k->mapview()->height() / 2 - 16);
    EXPECT_TRUE(QTest::qWaitFor([&] { return maptest::near(k->grab().toImage().pixelColor(head), kPin); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Positions, CCkarttaCentringTest,
    ::testing::Values(CentringCase{"-33.8688", "151.2093", -33.8688, 151.2093},
                      CentringCase{"60.1699", "24.9384", 60.1699, 24.9384},
                      CentringCase{"", "", 0.0, 0.0},
                      CentringCase{"40.7128", "", 40.7128, 0.0},
                      CentringCase{"abc", "12.5abc", 0.0, 12.5},
                      CentringCase{"95", "-200", 90.0, -180.0},
                      CentringCase{"-1e9", "1e9", -90.0, 180.0}),
    testenv::PrintedCaseName());

TEST_F(CCkarttaTest, ThePinMarksTheCentreTheUserMovedTo)
{
    // The map appears after 20 ms but the pin waits a second, which leaves time to move the centre
    // first. The pin then marks the moved centre.
    CCkartta* k = make(QStringLiteral("10"), QStringLiteral("20"), CCkartta::Delays{20, 1000});
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->mapview()->isVisible(); }, 10000));
    ASSERT_TRUE(k->Pins().isEmpty());
    k->mapview()->setCenterCoordinate(QGeoCoordinate(10.001, 20.002));
    ASSERT_TRUE(settled(k));
    EXPECT_NEAR(k->Pins()[0].latitude(), 10.001, 1e-9);
    EXPECT_NEAR(k->Pins()[0].longitude(), 20.002, 1e-9);
}

TEST_F(CCkarttaTest, PlusHalvesAndMinusDoublesTheReportedSpanRecentredAndAnimated)
{
    CCkartta* k = make(QStringLiteral("60.1699"), QStringLiteral("24.9384"));
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_TRUE(settled(k));
    const QGeoCoordinate home(60.1699, 24.9384);
    const struct {
        int segment;
        double factor;
    } clicks[] = {{0, 0.5}, {0, 0.5}, {1, 2.0}, {1, 2.0}, {1, 2.0}};
    for (const auto& click : clicks) {
        const platform::MapRegion before = k->mapview()->region();
        // The user has moved the map away meanwhile; the zoom brings the position back.
        k->mapview()->setCenterCoordinate(QGeoCoordinate(60.2, 25.0));
        clickSegment(k->SegmentedControl2(), click.segment);
        EXPECT_TRUE(k->mapview()->isAnimating());
        ASSERT_TRUE(zoomDone(k));
        const platform::MapRegion after = k->mapview()->region();
        // Each step is checked against the span just before it, to within 1 percent.
        EXPECT_NEAR(after.latitudeDelta, before.latitudeDelta * click.factor, before.latitudeDelta * click.factor * 0.01);
        EXPECT_NEAR(after.longitudeDelta, before.longitudeDelta * click.factor, before.longitudeDelta * click.factor * 0.01);
        EXPECT_NEAR(after.center.latitude(), home.latitude(), 1e-7);
        EXPECT_NEAR(after.center.longitude(), home.longitude(), 1e-7);
        // The zoom control never keeps a selection: after each click it selects nothing.
        EXPECT_EQ(k->SegmentedControl2()->selectedIndex(), -1);
    }
    EXPECT_TRUE(tilesShown(k));
}

TEST_F(CCkarttaTest, ZoomingStaysWithinTheMapsRange)
{
    CCkartta* k = make(QStringLiteral("0"), QStringLiteral("0"));
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_TRUE(settled(k));
    // From the close span the closest level is three steps in, the whole world some seventeen out.
    for (int i = 0; i < 4; ++i) {
        // Four steps in are made, one more than the closest level needs. A fifth step then has to
        // leave the level unchanged.
        k->ZoomaaLahelle();
        ASSERT_TRUE(zoomDone(k));
    }
    const double closest = k->mapview()->zoomLevel();
    EXPECT_LE(closest, 20.0);
    k->ZoomaaLahelle();
    ASSERT_TRUE(zoomDone(k));
    EXPECT_DOUBLE_EQ(k->mapview()->zoomLevel(), closest);
    // Twenty-one steps out exceed the seventeen or so that reach the whole world, so the widest
    // level is reached and tested.
    for (int i = 0; i < 21; ++i) {
        k->ZoomaaKauemmas();
        ASSERT_TRUE(zoomDone(k));
    }
    const platform::MapRegion widest = k->mapview()->region();
    EXPECT_GE(k->mapview()->zoomLevel(), 0.0);
    EXPECT_NEAR(widest.center.latitude(), 0.0, 1e-6);
    EXPECT_NEAR(widest.center.longitude(), 0.0, 1e-6);
}

TEST_F(CCkarttaTest, MapTypesFromTheControlAndTheContextMenu)
{
    CCkartta* k = make(QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_TRUE(settled(k));
    EXPECT_EQ(k->mapview()->mapType(), MapType::Standard);

    // Segment 1 is Satellite, and clicking it also moves the control's selection.
    clickSegment(k->SegmentedControl1(), 1);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Satellite);
    EXPECT_EQ(k->SegmentedControl1()->selectedIndex(), 1);
    clickSegment(k->SegmentedControl1(), 0);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Standard);

    // From the menu the type changes while the control keeps showing its own choice.
    choose(QStringLiteral("Satellite"));
    EXPECT_EQ(k->mapview()->mapType(), MapType::Satellite);
    EXPECT_EQ(k->SegmentedControl1()->selectedIndex(), 0);
    clickSegment(k->SegmentedControl1(), 2);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Hybrid);
    choose(QStringLiteral("Map"));
    EXPECT_EQ(k->mapview()->mapType(), MapType::Standard);
    choose(QStringLiteral("Hybrid"));
    EXPECT_EQ(k->mapview()->mapType(), MapType::Hybrid);

    // Numbers that name no type leave the map alone; the tiles stay on screen.
    k->SetMapType(3);
    k->SetMapType(-1);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Hybrid);
    EXPECT_TRUE(tilesShown(k));
}

TEST_F(CCkarttaTest, ATypeChosenBeforeTheCentringStays)
{
    // The map stays hidden for 300 ms, and the type is chosen during that window.
    CCkartta* k = make(QStringLiteral("1"), QStringLiteral("2"), CCkartta::Delays{300, 20});
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_FALSE(k->mapview()->isVisible());
    clickSegment(k->SegmentedControl1(), 2);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Hybrid);
    ASSERT_TRUE(settled(k));
    EXPECT_TRUE(k->mapview()->isVisible());
    EXPECT_EQ(k->mapview()->mapType(), MapType::Hybrid);
    EXPECT_EQ(k->SegmentedControl1()->selectedIndex(), 2);
    EXPECT_TRUE(tilesShown(k));
}

TEST_F(CCkarttaTest, TheContextMenuHasFiveItemsAndItsZoomItemsActLikeTheButtons)
{
    for (const char* language : {"en", "fi"}) {
        platform::Localization::setForcedLanguage(QString::fromLatin1(language));
        CCkartta* k = make(QStringLiteral("45"), QStringLiteral("7"));
        ASSERT_NE(k->mapview(), nullptr);
        ASSERT_TRUE(settled(k));
        QMenu* menu = contextMenu();
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* a : menu->actions()) {
            EXPECT_FALSE(a->isSeparator());
            EXPECT_FALSE(a->isCheckable());
            texts << a->text();
        }
        closeMenus();
        // Only the type items are translated. The two zoom items carry the same text in both
        // languages.
        const QStringList expected = QString::fromLatin1(language) == QLatin1String("fi")
            ? QStringList{QStringLiteral("Kartta"), QStringLiteral("Satelliitti"), QStringLiteral("Hybridi"),
                          QStringLiteral("ZoomaaLahelle"), QStringLiteral("ZoomaaKauemmas")}
            : QStringList{QStringLiteral("Map"), QStringLiteral("Satellite"), QStringLiteral("Hybrid"),
                          QStringLiteral("ZoomaaLahelle"), QStringLiteral("ZoomaaKauemmas")};
        EXPECT_EQ(texts, expected) << language;

        const platform::MapRegion start = k->mapview()->region();
        choose(QStringLiteral("ZoomaaLahelle"));
        ASSERT_TRUE(zoomDone(k));
        // The menu's zoom-in halves the span, and its zoom-out then brings it back to the start,
        // to within 1 percent.
        EXPECT_NEAR(k->mapview()->region().latitudeDelta, start.latitudeDelta / 2, start.latitudeDelta * 0.01);
        choose(QStringLiteral("ZoomaaKauemmas"));
        ASSERT_TRUE(zoomDone(k));
        EXPECT_NEAR(k->mapview()->region().latitudeDelta, start.latitudeDelta, start.latitudeDelta * 0.01);
        // The panel is destroyed before the next language, so the next round builds a new one
        // under that language.
        panel.reset();
    }
}

TEST_F(CCkarttaTest, AnItemMatchingNoCommandDoesNothing)
{
    CCkartta* k = make(QStringLiteral("45"), QStringLiteral("7"));
    ASSERT_NE(k->mapview(), nullptr);
    ASSERT_TRUE(settled(k));
    const double zoom = k->mapview()->zoomLevel();
    QAction stranger(QStringLiteral("Zoom"));
    // "Zoom" matches no item and nullptr is no action. Segment 5 does not exist among the two zoom
    // segments.
    k->ContextualMenuAction(&stranger);
    k->ContextualMenuAction(nullptr);
    k->SegmentedControl2_Action(5);
    EXPECT_FALSE(k->mapview()->isAnimating());
    EXPECT_DOUBLE_EQ(k->mapview()->zoomLevel(), zoom);
    EXPECT_EQ(k->mapview()->mapType(), MapType::Standard);
}

// Without a map view (here: a tile address that cannot be used) the panel is there, empty, and
// nothing it does fails.
TEST_F(CCkarttaTest, WithoutAMapViewThePanelDoesNothing)
{
    // This override is made after the fixture's own, and the panel built here gets this unusable
    // address.
    maptest::TileUrlOverride unusable(QStringLiteral("not a tile address"));
    CCkartta* k = make(QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(k->mapview(), nullptr);
    ASSERT_FALSE(testenv::recorded().logLines.isEmpty());
    EXPECT_TRUE(testenv::recorded().logLines.last().startsWith(QStringLiteral("(Warning) The map cannot be shown")));
    EXPECT_FALSE(k->SegmentedControl1()->isEnabled());
    EXPECT_FALSE(k->SegmentedControl2()->isEnabled());
    // The centring timer still runs and then stops, and the pin timer never starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !k->Timer1()->isActive(); }, 10000));
    EXPECT_FALSE(k->Timer2()->isActive());
    k->ZoomaaLahelle();
    k->ZoomaaKauemmas();
    k->SetMapType(1);
    k->AddPin();
    k->Timer2_Action();
    QAction item(QStringLiteral("ZoomaaLahelle"));
    k->ContextualMenuAction(&item);
    EXPECT_TRUE(k->Pins().isEmpty());
    // Not a single tile was requested from the server.
    EXPECT_EQ(server.tilesServed(), 0);
}

} // namespace
