// Where an image window opens: the remembered position when it is sensible, else centred on the
// available area, never above 100 points, and only for a window that opens alone.
#include "window/AppWindowTest.h"

#include "app/App.h"
#include "services/AsetusModuuli.h"
#include "window/AboutIkkuna.h"
#include "support/CaseNames.h"

#include <ostream>

using namespace wintest;

namespace {

class Placement : public AppWindowTest {
protected:
    static void remember(std::int64_t top, std::int64_t left)
    {
        App::instance()->IkkunaTop = top;
        App::instance()->IkkunaLeft = left;
    }
};

struct PlaceCase {
    int storedTop;
    int storedLeft;
    int expectedTop;
    int expectedLeft;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << "stored top " << c.storedTop << ", left " << c.storedLeft;
}

class PlacementCases : public Placement, public ::testing::WithParamInterface<PlaceCase> {};

// Available area 1280 x 800, window 760 x 500: centred is top 150, left 260.
TEST_P(PlacementCases, AloneWindowIsPlacedOrCentred)
{
    const PlaceCase& p = GetParam();
    remember(p.storedTop, p.storedLeft);
    KuvaIkkuna* w = openWindow();
    EXPECT_EQ(w->contentTop(), p.expectedTop);
    // The window system may push a frame that would stick out past the screen's left edge back by
    // the frame's width.
    const int frameLeft = w->geometry().x() - w->frameGeometry().x();
    EXPECT_GE(w->contentLeft(), p.expectedLeft);
    EXPECT_LE(w->contentLeft(), p.expectedLeft + (p.expectedLeft < frameLeft ? frameLeft : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementCases,
                         ::testing::Values(PlaceCase{0, 0, 150, 260},        // first run
                                           PlaceCase{99, 50, 150, 260},      // top below 100
                                           PlaceCase{100, -10, 100, -10},    // both limits accepted
                                           PlaceCase{100, -11, 150, 260},    // left below -10
                                           PlaceCase{350, 0, 350, 0},        // 800 - 500 + 50 = 350
                                           PlaceCase{351, 0, 150, 260},      // below the screen
                                           PlaceCase{200, 1280, 200, 1280},  // left at the width
                                           PlaceCase{200, 1281, 150, 260}), // beyond it
                         testenv::PrintedCaseName());

TEST_F(Placement, CentredTopBelow100Becomes100)
{
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_kor"), QStringLiteral("700"));
    remember(99, 0);
    KuvaIkkuna* w = openWindow();
    EXPECT_EQ(w->contentHeight(), 700);
    EXPECT_EQ(w->contentTop(), 100); // 400 - 350 = 50
    EXPECT_EQ(w->contentLeft(), 260);
}

TEST_F(Placement, SecondWindowKeepsTheSystemsPlace)
{
    remember(210, 330);
    KuvaIkkuna* first = openWindow();
    EXPECT_EQ(first->contentTop(), 210);
    EXPECT_EQ(first->contentLeft(), 330);
    remember(210, 330);
    KuvaIkkuna* second = openWindow();
    EXPECT_FALSE(second->contentTop() == 210 && second->contentLeft() == 330);
}

TEST_F(Placement, WindowBesideTheAboutWindowIsNotPlaced)
{
    AboutIkkuna::instance()->show();
    remember(210, 330);
    KuvaIkkuna* w = openWindow();
    EXPECT_FALSE(w->contentTop() == 210 && w->contentLeft() == 330);
}

TEST_F(Placement, MovingUpdatesTheSharedPositionForTheNextWindow)
{
    remember(0, 0);
    KuvaIkkuna* w = openWindow();
    w->setContentLeft(140);
    w->setContentTop(220);
    EXPECT_TRUE(waitUntil([] { return App::instance()->IkkunaTop == 220; }));
    EXPECT_EQ(App::instance()->IkkunaLeft, 140);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KuvaIkkuna* next = openWindow();
    EXPECT_EQ(next->contentTop(), 220);
    EXPECT_EQ(next->contentLeft(), 140);
}

} // namespace
