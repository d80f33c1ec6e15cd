// Pure arithmetic of the canvas: the fit, the size-label texts, the mapping between canvas points
// and picture pixels, the crop size, and the extension offered for saving.
#include "canvas/CropGeometry.h"
#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "canvas/PictureFit.h"
#include "canvas/SizeLabel.h"
#include "platform/base/NumberFormat.h"

#include <QLocale>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One fit case: the picture and canvas sizes go in; the drawn size, the empty width and height
// left over, and the scale as a percentage are expected out.
struct FitCase {
    std::int64_t picW, picH, canvasW, canvasH;
    std::int64_t drawW, drawH, tyhjaLeveys, tyhjaKorkeus;
    double prosentti;
};

TEST(PictureFitTest, FitsByTheLimitingDimension)
{
    // Each expectation follows from one scale factor. For example, 3000 x 2000 in 760 x 480 takes
    // 480 / 2000 = 0.24, so it is drawn 720 wide, leaves 40 empty and shows 24 %. A 1 x 5000
    // picture scales by 0.096, so its drawn width truncates to 0 and all 760 points stay empty.
    const FitCase cases[] = {
        // 1.5 is not wider than 760/480: the height limits.
        {3000, 2000, 760, 480, 720, 480, 40, 0, 24.0},
        // Wider than the canvas: the width limits.
        {4000, 2000, 760, 480, 760, 380, 0, 100, 19.0},
        {4000, 3000, 760, 480, 640, 480, 120, 0, 16.0},
        // Exactly the canvas's aspect takes the height branch.
        {1520, 960, 760, 480, 760, 480, 0, 0, 50.0},
        // Smaller than the canvas: enlarged.
        {190, 120, 760, 480, 760, 480, 0, 0, 400.0},
        {100, 100, 760, 480, 480, 480, 280, 0, 480.0},
        // So thin that the drawn width truncates to nothing.
        {1, 5000, 760, 480, 0, 480, 760, 0, 9.6},
        {5000, 1, 760, 480, 760, 0, 0, 480, 15.2},
        // A canvas without size.
        {3000, 2000, 0, 0, 0, 0, 0, 0, 0.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picW << "x" << c.picH << " in " << c.canvasW << "x" << c.canvasH);
        const PictureFit fit = PictureFit::compute(c.picW, c.picH, c.canvasW, c.canvasH);
        EXPECT_EQ(fit.drawW, c.drawW);
        EXPECT_EQ(fit.drawH, c.drawH);
        EXPECT_EQ(fit.tyhjaLeveys, c.tyhjaLeveys);
        EXPECT_EQ(fit.tyhjaKorkeus, c.tyhjaKorkeus);
        // The percentage is a double such as 480 / 5000 * 100, which need not come out exact, so
        // it is compared with a tolerance.
        EXPECT_NEAR(fit.prosentti, c.prosentti, 1e-9);
    }
}

class SizeLabelTest : public testing::Test {
protected:
    // Pinning US English gives every expected text a point as its decimal separator. TearDown
    // clears the override so later tests see the user's locale again.
    void SetUp() override { platform::NumberFormat::setLocaleOverride(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { platform::NumberFormat::clearLocaleOverride(); }

    // A default-constructed Units counts as every unit off (the `none` cases below), so each flag
    // is set here.
    static SizeLabel::Units all()
    {
        SizeLabel::Units u;
        u.px = u.in = u.cm = u.pt = u.ppi = true;
        return u;
    }
};

TEST_F(SizeLabelTest, BuildsTheSwitchedOnUnitsInOrder)
{
    SizeLabel::Units none;
    SizeLabel::Units inOnly;
    inOnly.in = true;
    SizeLabel::Units pxPpi;
    pxPpi.px = pxPpi.ppi = true;

    struct Case {
        std::int64_t pixels;
        double exact;
        double ppi;
        SizeLabel::Units units;
        const char* expected;
    };
    // The 1319 case shows why both lengths are passed: 1319.9999 / 300 = 4.39999967 prints as 4.4,
    // while 1319 / 300 = 4.3967 would not. Likewise 1319.9999 / 300 * 72 = 316.79998 prints as
    // 316.8.
    const Case cases[] = {
        // 719.99999424 points round to 720.
        {3000, 3000.0, 300.0, all(), "3000 px / 10 in / 25.4 cm / 720 pt / 300 ppi"},
        {2000, 2000.0, 300.0, all(), "2000 px / 6.667 in / 16.93 cm / 480 pt / 300 ppi"},
        // A ppi that is not whole is written with one decimal.
        {3000, 3000.0, 300.5, pxPpi, "3000 px / 300.5 ppi"},
        // A leading zero before a bare decimal point.
        {100, 100.0, 300.0, inOnly, "0.333 in"},
        // The crop labels compute the physical parts from the untruncated length.
        {1319, 1319.9999, 300.0, all(), "1319 px / 4.4 in / 11.18 cm / 316.8 pt / 300 ppi"},
        // No resolution: pixels only, whatever the units.
        {3000, 3000.0, 0.0, none, "3000 px"},
        {3000, 3000.0, -72.0, inOnly, "3000 px"},
        {3000, 3000.0, std::numeric_limits<double>::quiet_NaN(), all(), "3000 px"},
        {3000, 3000.0, std::numeric_limits<double>::infinity(), all(), "3000 px"},
        // Every unit off: an empty label.
        {3000, 3000.0, 300.0, none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SizeLabel::build(c.pixels, c.exact, c.ppi, c.units), QString::fromUtf8(c.expected));
    }
}

// This override replaces the one from SetUp for this test only, and TearDown still clears it. 100
// / 326.7 = 0.30609 is expected as 0,306 with the Finnish comma.
TEST_F(SizeLabelTest, UsesTheUsersDecimalSeparator)
{
    platform::NumberFormat::setLocaleOverride(QLocale(QLocale::Finnish, QLocale::Finland));
    SizeLabel::Units u;
    u.in = u.ppi = true;
    EXPECT_EQ(SizeLabel::build(100, 100.0, 326.7, u), QStringLiteral("0,306 in / 326,7 ppi"));
}

TEST(CropGeometryTest, MapsCanvasPointsToPicturePixels)
{
    // A 3000 x 2000 picture drawn 720 x 480.
    struct Case {
        std::int64_t point, drawn, picture, expected;
    };
    const Case cases[] = {
        {72, 720, 3000, 300},   {48, 480, 2000, 200},  {432, 720, 3000, 1800}, {288, 480, 2000, 1200},
        {100, 720, 3000, 416},  {101, 720, 3000, 420}, {0, 720, 3000, 0},       {-10, 720, 3000, -41},
        {800, 720, 3000, 3333}, {50, 0, 3000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point << " of " << c.drawn);
        EXPECT_EQ(CropGeometry::toPicturePixels(c.point, c.drawn, c.picture), c.expected);
    }
}

// The drawn size is divided by the crop size first, and the picture size is then divided by that
// quotient. With 4000 x 3000 drawn 640 x 480, the crop width 200 gives 4000 / (640 / 200) = 1250.
// The left edge 100 gives 4000 / 6.4 = 625, and the top 50 gives 3000 / (480 / 50) = 312.5.
TEST(CropGeometryTest, CropSizeDividesTheDrawnSizeByTheCropFirst)
{
    // 4000 x 3000 drawn 640 x 480, crop (100, 50) to (300, 250).
    const CropGeometry::Source s = CropGeometry::source(4000, 3000, 640, 480, 100, 50, 300, 250);
    EXPECT_DOUBLE_EQ(s.width, 1250.0);
    EXPECT_DOUBLE_EQ(s.height, 1250.0);
    EXPECT_DOUBLE_EQ(s.x, 625.0);
    EXPECT_DOUBLE_EQ(s.y, 312.5);
    EXPECT_EQ(s.pixelWidth, 1250);
    EXPECT_EQ(s.pixelHeight, 1250);

    struct Case {
        std::int64_t picture, drawn, crop, whole;
    };
    // Done in that order, the floating-point quotient can land just under a whole number. The
    // whole-pixel size truncates it, so 659 and 1319 are expected rather than 660 and 1320. A zero
    // crop or a zero drawn size gives 0.
    const Case cases[] = {
        {3000, 300, 66, 659},   // 3000 / (300 / 66) = 659.9999999999999
        {3000, 475, 209, 1319}, // not 1320
        {3000, 720, 360, 1500},
        {3000, 720, 0, 0},
        {3000, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << " / (" << c.drawn << " / " << c.crop << ")");
        // The picture, the drawn size and the crop are all square, so one expected value checks
        // both the width and the height.
        const CropGeometry::Source w = CropGeometry::source(c.picture, c.picture, c.drawn, c.drawn, 0, 0, c.crop, c.crop);
        EXPECT_EQ(w.pixelWidth, c.whole);
        EXPECT_EQ(w.pixelHeight, c.whole);
    }
}

TEST(KuvaMittaKangasStateTest, CreationOpenAndCornerReset)
{
    ImageDocument document;
    KuvaMittaKangas canvas(&document);
    // These are values the canvas holds before Event_Open; pixels are not shown yet.
    EXPECT_EQ(canvas.TiffinVariMuoto(), 3);
    EXPECT_EQ(canvas.TiffinPikselisyvyys(), 8);
    EXPECT_FALSE(canvas.Nayta_px());
    EXPECT_EQ(canvas.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(canvas.hasMouseTracking());
    EXPECT_FALSE(canvas.autoFillBackground());
    EXPECT_FALSE(canvas.testAttribute(Qt::WA_OpaquePaintEvent));

    // Event_Open applies the display defaults: 300 ppi and every unit shown.
    canvas.Event_Open();
    EXPECT_EQ(canvas.dpiarvo(), 300.0);
    EXPECT_TRUE(canvas.Nayta_px() && canvas.Nayta_in() && canvas.Nayta_cm() && canvas.Nayta_pt() && canvas.Nayta_ppi());
    EXPECT_FALSE(canvas.KaytaMaskia());

    // The reset of the corners leaves edit mode and a rubber band as they are.
    canvas.resize(100, 100);
    // The canvas is never shown here, so the local position also serves as the global one.
    auto mouse = [&canvas](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    // A press followed by a move starts a rubber-band drag, which raahausMenossa then reports.
    mouse(QEvent::MouseButtonPress, {20, 20});
    mouse(QEvent::MouseMove, {30, 30});
    canvas.setCropCorners(1, 2, 3, 4);
    canvas.setEditoiRajausta(true);
    canvas.document()->setCrop({9, 9, 9, 9});
    ASSERT_TRUE(canvas.EditoiRajausta());
    ASSERT_TRUE(canvas.raahausMenossa());
    // Zeroing clears the canvas corners, the picture-pixel corners and the document's crop, but
    // leaves both edit mode and the drag in progress.
    canvas.NollaaRajauspisteet();
    EXPECT_EQ(canvas.Xalas() + canvas.Yalas() + canvas.Xylos() + canvas.Yylos(), 0);
    EXPECT_EQ(canvas.KuvanXalas() + canvas.KuvanYalas() + canvas.KuvanXylos() + canvas.KuvanYylos(), 0);
    EXPECT_TRUE(canvas.document()->crop().isEmpty());
    EXPECT_TRUE(canvas.EditoiRajausta());
    EXPECT_TRUE(canvas.raahausMenossa());
    // The release finishes the gesture that was started above.
    mouse(QEvent::MouseButtonRelease, {30, 30});
}

} // namespace
