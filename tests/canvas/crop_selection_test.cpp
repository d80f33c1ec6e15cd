// The crop selection driven by the mouse: a new rectangle, edit mode with grabbed edges, and the
// pointer position kept for the magnifier.
#include "CanvasTestSupport.h"
#include "document/CropExport.h"
#include "canvas/KuvaMittaKangas.h"
#include "support/TestEnvironment.h"

#include <QEvent>

#include <gtest/gtest.h>

namespace {

using canvastest::drag;
using canvastest::move;
using canvastest::press;
using canvastest::release;

class CropSelectionTest : public testing::Test {
public:
    struct Corners {
        std::int64_t xa, ya, xy, yy;
    };

protected:
    void SetUp() override
    {
        canvas = host.canvas;
        // A 3000 x 2000 picture, drawn 720 x 480 with an empty strip of 40 on the right.
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(Qt::white);
        canvas->document()->setPicture(picture);
        host.render();
        ASSERT_EQ(canvas->tyhjaLeveys(), 40);
    }

    Corners corners() const { return {canvas->Xalas(), canvas->Yalas(), canvas->Xylos(), canvas->Yylos()}; }
    Corners pixels() const { return {canvas->KuvanXalas(), canvas->KuvanYalas(), canvas->KuvanXylos(), canvas->KuvanYylos()}; }

    canvastest::Host host;
    KuvaMittaKangas* canvas = nullptr;
};

void expectCorners(const CropSelectionTest::Corners& got, std::int64_t xa, std::int64_t ya, std::int64_t xy, std::int64_t yy)
{
    EXPECT_EQ(got.xa, xa);
    EXPECT_EQ(got.ya, ya);
    EXPECT_EQ(got.xy, xy);
    EXPECT_EQ(got.yy, yy);
}

TEST_F(CropSelectionTest, ANewRectangleIsOrderedLimitedAndMappedToPicturePixels)
{
    struct Case {
        QPoint from, to;
        std::int64_t xa, ya, xy, yy;
        bool edit;
    };
    const Case cases[] = {
        {{72, 48}, {432, 288}, 72, 48, 432, 288, true},
        // Dragged the other way: the same rectangle.
        {{432, 288}, {72, 48}, 72, 48, 432, 288, true},
        {{432, 48}, {72, 288}, 72, 48, 432, 288, true},
        // Released beyond the drawn picture: the second corner stops at its right end.
        {{100, 100}, {750, 470}, 100, 100, 720, 470, true},
        // Released left of and above the canvas: 0, then ordered.
        {{300, 300}, {-20, -30}, 0, 0, 300, 300, true},
        // Started in the empty strip and released further out: first corner past the second.
        {{740, 100}, {755, 200}, 740, 100, 720, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y());
        canvas->setEditoiRajausta(false);
        canvas->NollaaRajauspisteet();
        drag(canvas, c.from, c.to);
        expectCorners(corners(), c.xa, c.ya, c.xy, c.yy);
        EXPECT_EQ(canvas->EditoiRajausta(), c.edit);
        EXPECT_FALSE(canvas->raahausMenossa());
    }

    canvas->setEditoiRajausta(false);
    drag(canvas, {72, 48}, {432, 288});
    expectCorners(pixels(), 300, 200, 1800, 1200);
    canvas->setEditoiRajausta(false);
    drag(canvas, {100, 48}, {432, 288});
    EXPECT_EQ(canvas->KuvanXalas(), 416);
    canvas->setEditoiRajausta(false);
    drag(canvas, {101, 48}, {432, 288});
    EXPECT_EQ(canvas->KuvanXalas(), 420);
}

TEST_F(CropSelectionTest, TheRubberBandIsShownWhileDragging)
{
    press(canvas, {100, 100});
    EXPECT_FALSE(canvas->teravoitetaanKuva());
    EXPECT_FALSE(canvas->raahausMenossa());
    move(canvas, {300, 250});
    EXPECT_TRUE(canvas->raahausMenossa());
    expectCorners(corners(), 100, 100, 300, 250);
    const QImage shot = host.render();
    EXPECT_EQ(shot.pixelColor(200, 100), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(100, 200), QColor(0, 0, 0));
    EXPECT_FALSE(canvas->EditoiRajausta());
    release(canvas, {300, 250});
    EXPECT_FALSE(canvas->raahausMenossa());
    EXPECT_TRUE(canvas->EditoiRajausta());
}

TEST_F(CropSelectionTest, AClickWithoutADragMakesNoCrop)
{
    press(canvas, {200, 150});
    release(canvas, {200, 150});
    expectCorners(corners(), 200, 150, 200, 150);
    EXPECT_FALSE(canvas->EditoiRajausta());
}

class EditModeTest : public CropSelectionTest {
protected:
    void SetUp() override
    {
        CropSelectionTest::SetUp();
        drag(canvas, {100, 100}, {400, 300});
        ASSERT_TRUE(canvas->EditoiRajausta());
    }
};

TEST_F(EditModeTest, AnEdgeIsGrabbedFromFourPointsButNotFromFive)
{
    struct Case {
        QPoint at;
        bool grabs;
        std::int64_t xa, ya, xy, yy;
    };
    const Case cases[] = {
        {{104, 200}, true, 154, 100, 400, 300},   // 4 right of the left edge
        {{96, 200}, true, 146, 100, 400, 300},    // 4 left of it
        {{105, 200}, false, 100, 100, 400, 300},  // 5 away: nothing
        {{250, 296}, true, 100, 100, 400, 246},   // 4 above the bottom edge
        {{250, 295}, false, 100, 100, 400, 300},
        {{404, 200}, true, 100, 100, 454, 300},   // right edge from outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        canvas->setCropCorners(100, 100, 400, 300);
        drag(canvas, c.at, c.at + QPoint(50, -50));
        expectCorners(corners(), c.xa, c.ya, c.xy, c.yy);
        EXPECT_TRUE(canvas->EditoiRajausta());
        EXPECT_FALSE(canvas->XalasSiirtyy() || canvas->XylosSiirtyy() || canvas->YalasSiirtyy() || canvas->YylosSiirtyy());
    }
}

TEST_F(EditModeTest, ACornerGrabMovesTwoEdgesAndNoNewRectangleStarts)
{
    drag(canvas, {402, 302}, {500, 350});
    expectCorners(corners(), 100, 100, 500, 350);
    expectCorners(pixels(), 416, 416, 2083, 1458);
    // Far from every edge: nothing moves, no rubber band.
    press(canvas, {250, 200});
    move(canvas, {260, 220});
    EXPECT_FALSE(canvas->raahausMenossa());
    release(canvas, {260, 220});
    expectCorners(corners(), 100, 100, 500, 350);
}

TEST_F(EditModeTest, EdgesMovedInAnEditStayOnThePictureButAreNotOrdered)
{
    drag(canvas, {101, 200}, {600, 200});
    expectCorners(corners(), 600, 100, 400, 300);
    EXPECT_TRUE(canvas->EditoiRajausta());
    // Past the canvas's left edge: the edge stops at 0.
    drag(canvas, {401, 200}, {-30, 200});
    EXPECT_EQ(canvas->Xylos(), 0);
    EXPECT_EQ(canvas->KuvanXylos(), 0);
    // Into the empty strip right of the picture and below the canvas: the edges stop at the
    // picture's right end (720) and bottom end (480).
    drag(canvas, {601, 200}, {750, 200});
    EXPECT_EQ(canvas->Xalas(), 720);
    drag(canvas, {300, 301}, {300, 900});
    EXPECT_EQ(canvas->Yylos(), 480);
    expectCorners(pixels(), 3000, 416, 0, 2000);
}

// A picture far taller than wide is drawn one point wide; an edge dragged out of it into the
// empty strip would ask for a crop many times the picture's size.
TEST(CropSelectionTallPictureTest, AnEdgeDraggedOutOfAThinPictureStaysOnIt)
{
    canvastest::Host host;
    KuvaMittaKangas* canvas = host.canvas;
    QImage picture(100, 40000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    canvas->document()->setPicture(picture);
    host.render();
    ASSERT_EQ(canvas->width() - canvas->tyhjaLeveys(), 1);
    ASSERT_EQ(canvas->height() - canvas->tyhjaKorkeus(), 480);

    // The whole drawn picture, from its top-left corner.
    canvastest::directDrag(canvas, {0, 0}, {30, 479});
    ASSERT_TRUE(canvas->EditoiRajausta());
    expectCorners({canvas->Xalas(), canvas->Yalas(), canvas->Xylos(), canvas->Yylos()}, 0, 0, 1, 479);

    // The right edge dragged far into the empty strip.
    drag(canvas, {1, 240}, {700, 240});
    ASSERT_EQ(canvas->Xylos(), 1);
    EXPECT_EQ(canvas->KuvanXylos(), 100);
    EXPECT_TRUE(canvas->hasSavableCrop());
    const QImage crop = CropExport::cropPicture(canvas->document()->wholePicture(), canvas->document()->cropArea());
    ASSERT_FALSE(crop.isNull());
    EXPECT_EQ(crop.width(), 100);
    EXPECT_LE(crop.height(), 40000);
}

TEST_F(EditModeTest, ARectangleEightPointsWideCollapsesWhenItsMiddleIsDragged)
{
    canvas->setCropCorners(100, canvas->Yalas(), 108, canvas->Yylos());
    drag(canvas, {104, 200}, {150, 200});
    EXPECT_EQ(canvas->Xalas(), 150);
    EXPECT_EQ(canvas->Xylos(), 150);
    EXPECT_TRUE(canvas->EditoiRajausta());
    const QImage shot = host.render();
    int cyan = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(0, 255, 255)) ++cyan;
    EXPECT_EQ(cyan, 0);
}

TEST_F(CropSelectionTest, HoveringRecordsThePointerButDraggingDoesNot)
{
    move(canvas, {123, 234});
    EXPECT_EQ(canvas->KelluvaX(), 123);
    EXPECT_EQ(canvas->KelluvaY(), 234);
    drag(canvas, {123, 234}, {300, 300});
    EXPECT_EQ(canvas->KelluvaX(), 123);
    EXPECT_EQ(canvas->KelluvaY(), 234);
    move(canvas, {310, 320});
    EXPECT_EQ(canvas->KelluvaX(), 310);
    EXPECT_EQ(canvas->KelluvaY(), 320);
}

// Records, for each paint of the canvas, whether it was asked to sharpen.
class SharpenWatch : public QObject {
public:
    explicit SharpenWatch(KuvaMittaKangas* canvas) : canvas_(canvas) { canvas->installEventFilter(this); }
    QList<bool> paints;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) paints << canvas_->teravoitetaanKuva();
        return false;
    }

private:
    KuvaMittaKangas* canvas_;
};

TEST_F(CropSelectionTest, DragPaintsArePlainAndTheReleaseAsksForOneSharpenedPaint)
{
    SharpenWatch watch(canvas);
    canvas->setTeravoitetaanKuva(true);
    press(canvas, {100, 100});
    move(canvas, {200, 200});
    QApplication::processEvents();
    move(canvas, {300, 250});
    QApplication::processEvents();
    ASSERT_FALSE(watch.paints.isEmpty());
    EXPECT_FALSE(watch.paints.contains(true)) << "no sharpening during a drag";
    const int duringDrag = watch.paints.size();
    release(canvas, {300, 250});
    QApplication::processEvents();
    ASSERT_GT(watch.paints.size(), duringDrag);
    EXPECT_TRUE(watch.paints.at(duringDrag));
    EXPECT_FALSE(canvas->teravoitetaanKuva());
    // A release that moved nothing in edit mode asks for it too.
    press(canvas, {250, 200});
    release(canvas, {250, 200});
    QApplication::processEvents();
    EXPECT_TRUE(watch.paints.last());
}

TEST(CropSelectionEmptyCanvasTest, AGestureOnAnEmptyCanvasStillSetsTheCorners)
{
    canvastest::Host host;
    drag(host.canvas, {50, 60}, {200, 220});
    EXPECT_TRUE(host.canvas->EditoiRajausta());
    EXPECT_EQ(host.canvas->Xylos(), 200);
    EXPECT_EQ(host.canvas->KuvanXylos(), 0);
}

} // namespace
