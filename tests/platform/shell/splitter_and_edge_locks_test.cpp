// The splitter bar between two sets of controls, and the edge locks that carry controls along as
// their parent is resized.
#include "platform/shell/EdgeLocks.h"
#include "platform/shell/Splitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void drag(QWidget* bar, int dy)
{
    const QPoint from(50, 4);
    const QPoint to(50, 4 + dy);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

// A 400 × 500 parent: a panel 100–300 above the bar (300–310), a list 310–500 below it.
struct Scene {
    QWidget parent;
    QWidget* above = new QWidget(&parent);
    QWidget* below = new QWidget(&parent);
    platform::Splitter* bar = new platform::Splitter(&parent);
    Scene()
    {
        parent.resize(400, 500);
        above->setGeometry(0, 100, 400, 200);
        below->setGeometry(0, 310, 400, 190);
        bar->setGeometry(0, 300, 400, 10);
        bar->setMinimumBefore(50);
        bar->setMinimumAfter(20);
        bar->setDockZone(30);
        bar->addControl(above, true);
        bar->addControl(below, false);
    }
};

} // namespace

TEST(SplitterTest, DraggingResizesBothSidesWithinTheMinimumAreas)
{
    struct Case {
        int dy;
        int barTop;
    };
    // Ends: 100 + 50 = 150 at the top, 500 - 20 - 10 = 470 at the bottom; within 30 of either the
    // bar docks there.
    for (const Case& c : {Case{-60, 240}, Case{60, 360}, Case{-125, 150}, Case{-500, 150}, Case{145, 470}, Case{500, 470}}) {
        SCOPED_TRACE(c.dy);
        Scene scene;
        drag(scene.bar, c.dy);
        EXPECT_EQ(scene.bar->y(), c.barTop);
        EXPECT_EQ(scene.above->geometry(), QRect(0, 100, 400, c.barTop - 100));
        EXPECT_EQ(scene.below->geometry(), QRect(0, c.barTop + 10, 400, 500 - c.barTop - 10));
    }
}

TEST(SplitterTest, DoubleClickDocksAndASecondOneUndocks)
{
    Scene scene;
    QTest::mouseDClick(scene.bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 4));
    EXPECT_TRUE(scene.bar->isDocked());
    EXPECT_EQ(scene.bar->y(), 150);
    EXPECT_EQ(scene.above->height(), 50);
    EXPECT_EQ(scene.below->geometry(), QRect(0, 160, 400, 340));
    QTest::mouseDClick(scene.bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 4));
    EXPECT_FALSE(scene.bar->isDocked());
    EXPECT_EQ(scene.bar->y(), 300);
    EXPECT_EQ(scene.above->height(), 200);
    EXPECT_EQ(scene.below->geometry(), QRect(0, 310, 400, 190));
}

TEST(EdgeLocksTest, ControlsFollowTheirLockedEdgesAndNeverShowANegativeSize)
{
    QWidget parent;
    parent.resize(600, 600);
    parent.show();  // a shown parent hears of every resize at once
    platform::EdgeLocks locks(&parent);
    auto* all = new QWidget(&parent);
    auto* topStrip = new QWidget(&parent);
    auto* corner = new QWidget(&parent);
    auto* free = new QWidget(&parent);
    all->setGeometry(0, 381, 600, 219);
    topStrip->setGeometry(0, 0, 600, 70);
    corner->setGeometry(500, 550, 100, 50);
    free->setGeometry(10, 10, 20, 20);
    locks.lock(all, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    locks.lock(topStrip, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    locks.lock(corner, Qt::RightEdge | Qt::BottomEdge);

    parent.resize(800, 700);
    EXPECT_EQ(all->geometry(), QRect(0, 381, 800, 319));
    EXPECT_EQ(topStrip->geometry(), QRect(0, 0, 800, 70));
    EXPECT_EQ(corner->geometry(), QRect(700, 650, 100, 50));
    EXPECT_EQ(free->geometry(), QRect(10, 10, 20, 20));

    parent.resize(300, 200);
    EXPECT_EQ(all->geometry(), QRect(0, 381, 300, 0));
    EXPECT_EQ(locks.intendedGeometry(all), QRect(0, 381, 300, -181));
    parent.resize(600, 600);
    EXPECT_EQ(all->geometry(), QRect(0, 381, 600, 219));

    // Placed by code through the locks, below nothing: shown 0 high, and back at the bottom later.
    parent.resize(600, 300);
    locks.setGeometry(all, QRect(0, 381, 600, 300 - 381));
    EXPECT_EQ(all->height(), 0);
    parent.resize(600, 500);
    EXPECT_EQ(all->geometry(), QRect(0, 381, 600, 119));

    // A geometry set behind the locks' back is the control's new place.
    all->setGeometry(0, 200, 600, 300);
    parent.resize(600, 550);
    EXPECT_EQ(all->geometry(), QRect(0, 200, 600, 350));
}
