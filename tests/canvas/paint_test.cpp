// What the canvas paints, checked on its pixels: the fitted picture, the size labels in their
// boxes, the empty-canvas hint, and the crop overlay (outline, mask, labels, handles).
#include "CanvasTestSupport.h"
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "platform/shell/Window.h"
#include "support/TestEnvironment.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

using canvastest::near;

const QColor kHostBackground(10, 200, 10);
const QColor kWhite(255, 255, 255);
const QColor kCyan(0, 255, 255);
const QColor kBlack(0, 0, 0);
// Translucent grey (68, 68, 68) at 187/255 over white and over the host's background.
const QColor kGreyOverWhite(118, 118, 118);
const QColor kGreyOverBackground(53, 103, 53);

bool isYellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; }

int countMatching(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

class CanvasPaintTest : public testing::Test {
protected:
    void SetUp() override { testenv::recorded().clear(); }

    // A white picture of 3000 x 2000 shown 720 x 480 (empty strip of 40 on the right).
    void showWhitePicture()
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        host.canvas->document()->setPicture(picture);
        host.render();
    }

    canvastest::Host host;
};

TEST_F(CanvasPaintTest, ThePictureIsDrawnFittedFromTheOriginAndTheStripIsLeftEmpty)
{
    KuvaMittaKangas* canvas = host.canvas;
    canvas->document()->setPicture(canvastest::twoColourPicture(300, 200, QColor(220, 30, 30), QColor(30, 30, 220)));
    const QImage shot = host.render();

    EXPECT_EQ(canvas->tyhjaLeveys(), 40);
    EXPECT_EQ(canvas->tyhjaKorkeus(), 0);
    EXPECT_DOUBLE_EQ(canvas->Prosentti(), 240.0);
    // The left half of the picture spans canvas 0..359, the right half 360..719.
    EXPECT_TRUE(near(shot.pixelColor(100, 300), QColor(220, 30, 30)));
    EXPECT_TRUE(near(shot.pixelColor(340, 470), QColor(220, 30, 30)));
    EXPECT_TRUE(near(shot.pixelColor(380, 300), QColor(30, 30, 220)));
    EXPECT_TRUE(near(shot.pixelColor(719, 479), QColor(30, 30, 220)));
    // The strip right of the picture shows the host's background: the canvas has none.
    for (int y : {0, 100, 240, 479})
        for (int x : {720, 740, 759}) EXPECT_EQ(shot.pixelColor(x, y), kHostBackground) << x << "," << y;
}

TEST_F(CanvasPaintTest, AWidePictureLeavesTheStripBelow)
{
    host.canvas->document()->setPicture(canvastest::twoColourPicture(400, 200, QColor(220, 30, 30), QColor(30, 30, 220)));
    const QImage shot = host.render();
    EXPECT_EQ(host.canvas->tyhjaKorkeus(), 100);
    EXPECT_EQ(host.canvas->tyhjaLeveys(), 0);
    EXPECT_DOUBLE_EQ(host.canvas->Prosentti(), 190.0);
    EXPECT_TRUE(near(shot.pixelColor(600, 370), QColor(30, 30, 220)));
    EXPECT_EQ(shot.pixelColor(600, 380), kHostBackground);
    EXPECT_EQ(shot.pixelColor(100, 479), kHostBackground);
}

TEST_F(CanvasPaintTest, SharpeningIsAskedForOnceAndTheFlagIsCleared)
{
    KuvaMittaKangas* canvas = host.canvas;
    canvas->document()->setPicture(canvastest::twoColourPicture(300, 200, QColor(220, 30, 30), QColor(30, 30, 220)));
    canvas->setTeravoitetaanKuva(true);
    const QImage sharpened = host.render();
    EXPECT_FALSE(canvas->teravoitetaanKuva());
    // Flat areas stay as they are; the edge between the halves (canvas x 359 | 360) is enhanced but
    // stays in place: next to it each half overshoots its own colour, away from the other's.
    EXPECT_TRUE(near(sharpened.pixelColor(100, 300), QColor(220, 30, 30)));
    EXPECT_TRUE(near(sharpened.pixelColor(600, 300), QColor(30, 30, 220)));
    const QColor redSide = sharpened.pixelColor(358, 300);
    const QColor blueSide = sharpened.pixelColor(361, 300);
    EXPECT_GE(redSide.red(), 230);
    EXPECT_LE(redSide.blue(), 20);
    EXPECT_GE(blueSide.blue(), 230);
    EXPECT_LE(blueSide.red(), 20);

    // The next paint draws the picture plain: scaled up smoothly, no pixel along the edge leaves
    // the range between the two colours.
    const QImage plain = host.render();
    EXPECT_TRUE(near(plain.pixelColor(100, 300), QColor(220, 30, 30)));
    for (int x = 340; x < 380; ++x) {
        const QColor c = plain.pixelColor(x, 300);
        EXPECT_TRUE(c.red() >= 30 && c.red() <= 220 && c.blue() >= 30 && c.blue() <= 220) << "x " << x;
    }
}

TEST_F(CanvasPaintTest, TheSizeLabelsStandInTranslucentBoxesWithYellowText)
{
    showWhitePicture();
    const QImage shot = host.render();

    // Width label: a box from y 5 to 18 centred over the drawn width ((720 + 20) / 2 = 370).
    EXPECT_TRUE(near(shot.pixelColor(370, 5), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(370, 4), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(370, 19), kWhite));
    EXPECT_GT(countMatching(shot, QRect(200, 5, 340, 14), isYellow), 20);
    // Its box grows with the text: it reaches well beyond the centre on both sides.
    EXPECT_TRUE(near(shot.pixelColor(280, 5), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(460, 5), kGreyOverWhite, 8));

    // Height label: a box from x 3 to 16 along the left edge, centred on the drawn height.
    EXPECT_TRUE(near(shot.pixelColor(3, 240), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(2, 240), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(17, 240), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(3, 150), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(3, 330), kGreyOverWhite, 8));
    EXPECT_GT(countMatching(shot, QRect(3, 100, 14, 280), isYellow), 20);
    // Rotated text stays inside its box.
    EXPECT_EQ(countMatching(shot, QRect(17, 0, 40, 480), isYellow), 0);
    EXPECT_EQ(countMatching(shot, QRect(0, 0, 3, 480), isYellow), 0);
    // So does the width label's text, above and below.
    EXPECT_EQ(countMatching(shot, QRect(100, 0, 540, 5), isYellow), 0);
    EXPECT_EQ(countMatching(shot, QRect(100, 19, 540, 20), isYellow), 0);
}

// The labels' face is the one shipped with the tests (and installed with the program), not a
// substitute for a missing family.
TEST_F(CanvasPaintTest, TheLabelFaceIsAvailable)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    const QFontInfo info(font);
    EXPECT_EQ(info.family().toStdString(), "DejaVu Sans");
    EXPECT_TRUE(info.bold());
}

TEST_F(CanvasPaintTest, WithEveryUnitOffTheEmptyBoxesAreStillDrawn)
{
    KuvaMittaKangas* canvas = host.canvas;
    canvas->setNayta_px(false);
    canvas->setNayta_in(false);
    canvas->setNayta_cm(false);
    canvas->setNayta_pt(false);
    canvas->setNayta_ppi(false);
    showWhitePicture();
    const QImage shot = host.render();
    // 6 x 14 at ((740 / 2) - 3, 5) and 14 x 6 at (3, 240 - 3).
    EXPECT_TRUE(near(shot.pixelColor(367, 5), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(372, 18), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(373, 10), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(16, 242), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(10, 243), kWhite));
    EXPECT_EQ(countMatching(shot, shot.rect(), isYellow), 0);
}

TEST_F(CanvasPaintTest, AnEmptyCanvasDrawsTheHint)
{
    const QImage shot = host.render();
    // Hint text in mid grey from x = W / 7 on the line H - H / 7.
    const int grey = countMatching(shot, QRect(100, 380, 400, 40), [](QColor c) { return near(c, QColor(0x9F, 0x9F, 0x9F), 2); });
    EXPECT_GT(grey, 30);
    // Two small texts right of the middle.
    const int small = countMatching(shot, QRect(506, 200, 200, 80), [](QColor c) { return near(c, QColor(0x9F, 0x9F, 0x9F), 2); });
    EXPECT_GT(small, 10);
    // The hint picture in the middle.
    EXPECT_GT(countMatching(shot, QRect(330, 190, 100, 100), [](QColor c) { return c != kHostBackground; }), 100);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
}

TEST_F(CanvasPaintTest, APictureTooThinToDrawStillGetsItsLabelsAndNoBox)
{
    KuvaMittaKangas* canvas = host.canvas;
    QImage thin(1, 5000, QImage::Format_RGB32);
    thin.fill(Qt::red);
    canvas->document()->setPicture(thin);
    canvas->setTeravoitetaanKuva(true);
    const QImage shot = host.render();
    QApplication::processEvents();
    EXPECT_EQ(canvas->tyhjaLeveys(), 760);
    EXPECT_NEAR(canvas->Prosentti(), 9.6, 1e-9);
    EXPECT_FALSE(canvas->teravoitetaanKuva());
    EXPECT_GT(countMatching(shot, QRect(3, 0, 14, 480), isYellow), 10);
    EXPECT_EQ(countMatching(shot, QRect(20, 30, 700, 440), [](QColor c) { return c.red() > 200 && c.green() < 60; }), 0);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());

    QImage flat(5000, 1, QImage::Format_RGB32);
    flat.fill(Qt::red);
    canvas->document()->setPicture(flat);
    canvas->setTeravoitetaanKuva(true);
    host.render();
    EXPECT_EQ(canvas->tyhjaKorkeus(), 480);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
}

TEST_F(CanvasPaintTest, TheFrontImageWindowsScaleFactorDecidesWhetherToSharpen)
{
    KuvaMittaKangas* canvas = host.canvas;
    canvas->document()->setPicture(canvastest::twoColourPicture(300, 200, QColor(200, 60, 60), QColor(60, 60, 200)));
    const QImage plain = host.render();
    canvas->setTeravoitetaanKuva(true);
    const QImage sharpened = host.render();
    // No image window at all: the factor counts as 0, so the copy is sharpened (the edge between
    // the halves at x = 360 gets an overshoot).
    ASSERT_NE(plain.copy(340, 100, 40, 100), sharpened.copy(340, 100, 40, 100));

    // The application's default image window is the front image window.
    App::Startup();
    platform::Window::setScaleFactorOverride(2.0);
    canvas->setTeravoitetaanKuva(true);
    EXPECT_EQ(host.render(), plain);
    EXPECT_FALSE(canvas->teravoitetaanKuva());
    platform::Window::setScaleFactorOverride(1.0);
    canvas->setTeravoitetaanKuva(true);
    EXPECT_EQ(host.render(), sharpened);
    platform::Window::setScaleFactorOverride(-1.0);
    App::Shutdown();
}

// --- Crop overlay -----------------------------------------------------------------------------

class CropOverlayTest : public CanvasPaintTest {
protected:
    void SetUp() override
    {
        CanvasPaintTest::SetUp();
        showWhitePicture();
        host.canvas->setCropCorners(72, 48, 432, 288);
    }

    // Pixels just inside each handle dot, off the outline: (centre, inward step).
    struct Handle {
        int cx, cy, dx, dy;
    };
    static std::vector<Handle> handles()
    {
        return {{72, 48, 2, 2},   {431, 287, -2, -2}, {72, 287, 2, -2}, {431, 48, -2, 2},
                {252, 48, 0, 2},  {252, 288, 0, -2},  {72, 168, 2, 0},  {432, 168, -2, 0}};
    }
};

TEST_F(CropOverlayTest, TheCropHasACyanOutlineAndItsOwnLabels)
{
    const QImage shot = host.render();
    // Outline over the pixel columns 72..431 and rows 48..287.
    for (QPoint p : {QPoint(150, 48), QPoint(350, 48), QPoint(72, 120), QPoint(72, 230), QPoint(431, 120),
                     QPoint(150, 287), QPoint(350, 287)})
        EXPECT_EQ(shot.pixelColor(p), kCyan) << p.x() << "," << p.y();
    EXPECT_TRUE(near(shot.pixelColor(150, 47), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(150, 49), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(432, 120), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(150, 288), kWhite));
    // No mask: outside the crop stays white.
    EXPECT_TRUE(near(shot.pixelColor(600, 400), kWhite));
    // Width label above the top edge (line 37, box rows 26..41), height label left of the left
    // edge (column 51, box columns 50..65).
    EXPECT_TRUE(near(shot.pixelColor(252, 26), kGreyOverWhite, 8));
    EXPECT_GT(countMatching(shot, QRect(150, 26, 204, 16), [](QColor c) { return near(c, kCyan, 30); }), 20);
    EXPECT_TRUE(near(shot.pixelColor(50, 168), kGreyOverWhite, 8));
    EXPECT_GT(countMatching(shot, QRect(50, 60, 16, 220), [](QColor c) { return near(c, kCyan, 30); }), 20);
    // Without edit mode there are no handles.
    for (const Handle& h : handles())
        EXPECT_TRUE(near(shot.pixelColor(h.cx + h.dx, h.cy + h.dy), kWhite)) << h.cx << "," << h.cy;
}

TEST_F(CropOverlayTest, LabelsMoveInsideNearTheTopAndLeftEdges)
{
    KuvaMittaKangas* c = host.canvas;
    // Top edge at 22: the label line is 16 below it (38), its box from row 27.
    c->setCropCorners(15, 22, c->Xylos(), c->Yylos());
    QImage shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(223, 27), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(223, 12), kWhite));
    // Left edge at 15: the height label's column is 5 inside it (20), its box from column 19.
    EXPECT_TRUE(near(shot.pixelColor(19, 155), kGreyOverWhite, 8));
    // Top edge at 23: the line is 11 above it (12), its box from row 1.
    c->setCropCorners(c->Xalas(), 23, c->Xylos(), c->Yylos());
    shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(223, 1), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(223, 27), kWhite));
}

TEST_F(CropOverlayTest, TheMaskDimsEverythingOutsideTheCropMarginsIncluded)
{
    host.canvas->setKaytaMaskia(true);
    const QImage shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(600, 400), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(30, 400), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(600, 30), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(500, 150), kGreyOverWhite, 8));
    EXPECT_TRUE(near(shot.pixelColor(200, 150), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(431, 200), kCyan, 0) || near(shot.pixelColor(431, 200), kCyan));
    EXPECT_TRUE(near(shot.pixelColor(433, 200), kGreyOverWhite, 8));
    // The empty strip right of the picture is dimmed too.
    EXPECT_TRUE(near(shot.pixelColor(750, 240), kGreyOverBackground, 8));
}

TEST_F(CropOverlayTest, EditModeDrawsEightCyanHandles)
{
    KuvaMittaKangas* c = host.canvas;
    c->setEditoiRajausta(true);
    const QImage shot = host.render();
    for (const Handle& h : handles()) {
        EXPECT_EQ(shot.pixelColor(h.cx, h.cy), kCyan) << h.cx << "," << h.cy;
        EXPECT_EQ(shot.pixelColor(h.cx + h.dx, h.cy + h.dy), kCyan) << h.cx << "," << h.cy;
    }
    // Dots are 9 wide: 6 points from a centre is outside.
    EXPECT_TRUE(near(shot.pixelColor(78, 54), kWhite));
}

TEST_F(CropOverlayTest, NothingOfTheCropIsDrawnWhileTheWindowIsResized)
{
    KuvaMittaKangas* c = host.canvas;
    c->setEditoiRajausta(true);
    c->setKaytaMaskia(true);
    c->resizeStarted();
    const QImage shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(150, 48), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(600, 400), kWhite));
    for (const Handle& h : handles()) EXPECT_TRUE(near(shot.pixelColor(h.cx + h.dx, h.cy + h.dy), kWhite));
}

TEST_F(CropOverlayTest, AnInvertedRectangleShowsOnlyItsHandlesAndALineShowsNothing)
{
    KuvaMittaKangas* c = host.canvas;
    c->setEditoiRajausta(true);
    // Left edge dragged past the right edge.
    c->setCropCorners(500, c->Yalas(), 300, c->Yylos());
    QImage shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(350, 48), kWhite));
    EXPECT_EQ(shot.pixelColor(400, 48), kCyan);   // top middle handle
    EXPECT_EQ(shot.pixelColor(500, 48), kCyan);   // top-left handle, now on the right
    EXPECT_EQ(shot.pixelColor(299, 287), kCyan);  // bottom-right handle, now on the left
    // Collapsed to a vertical line: no outline, no handles.
    c->setCropCorners(300, c->Yalas(), c->Xylos(), c->Yylos());
    shot = host.render();
    EXPECT_TRUE(near(shot.pixelColor(300, 48), kWhite));
    EXPECT_TRUE(near(shot.pixelColor(300, 168), kWhite));
}

TEST_F(CropOverlayTest, TheRubberBandSpansPressPointAndPointerInBlack)
{
    KuvaMittaKangas* c = host.canvas;
    c->setEditoiRajausta(false);
    c->resizeStarted(); // does not hide the rubber band
    canvastest::sendMouse(c, QEvent::MouseButtonPress, {400, 300});
    canvastest::sendMouse(c, QEvent::MouseMove, {100, 100});
    ASSERT_TRUE(c->raahausMenossa());
    const QImage shot = host.render();
    canvastest::sendMouse(c, QEvent::MouseButtonRelease, {100, 100});
    EXPECT_EQ(shot.pixelColor(250, 100), kBlack);
    EXPECT_EQ(shot.pixelColor(100, 200), kBlack);
    EXPECT_EQ(shot.pixelColor(399, 200), kBlack);
    EXPECT_EQ(shot.pixelColor(250, 299), kBlack);
    EXPECT_TRUE(near(shot.pixelColor(250, 200), kWhite));
    EXPECT_EQ(countMatching(shot, shot.rect(), [](QColor c) { return c == kCyan; }), 0);
}

} // namespace
