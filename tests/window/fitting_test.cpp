// Keeping the window in step with its picture: the fitting pass, the crop re-map after a resize, the
// zoom label and the full-screen watch.
#include "window/WindowTestSupport.h"

#include "platform/base/NumberFormat.h"
#include "platform/base/Numbers.h"
#include "canvas/PictureFit.h"
#include "services/AsetusModuuli.h"
#include "support/CaseNames.h"

#include <QLabel>
#include <QScreen>

#include <ostream>

using namespace wintest;

namespace {

// The fit of a canvas's picture at the canvas's size now.
PictureFit fitNow(const KuvaMittaKangas* c)
{
    return PictureFit::compute(c->pictureSize().width(), c->pictureSize().height(), c->width(), c->height());
}

class Fitting : public WindowTest {
protected:
    // A window of the given content size showing a blank picture of the given size; the canvas
    // works out its fit (and so its empty strips) at once.
    KuvaIkkuna* windowWith(int ww, int hw, int iw, int ih)
    {
        KuvaIkkuna* w = openWindow();
        w->setContentSize(ww, hw);
        EXPECT_EQ(w->contentWidth(), ww);
        EXPECT_EQ(w->contentHeight(), hw);
        KuvaMittaKangas* c = w->KuvaMittaKangas1();
        QImage blank(iw, ih, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        c->document()->setPicture(blank);
        return w;
    }
};

struct FitCase {
    const char* name;
    int ww, hw, iw, ih, emptyRight, emptyBelow;
    int expectedWidth, expectedHeight;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << "case " << c.name;
}

class FittingCases : public Fitting, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FittingCases, OnePassTakesTheEmptyStripsOff)
{
    const FitCase& p = GetParam();
    KuvaIkkuna* w = windowWith(p.ww, p.hw, p.iw, p.ih);
    EXPECT_EQ(w->KuvaMittaKangas1()->tyhjaLeveys(), p.emptyRight) << p.name;
    EXPECT_EQ(w->KuvaMittaKangas1()->tyhjaKorkeus(), p.emptyBelow) << p.name;
    w->setKokoaMuutetaan(true);
    w->Timer3()->start();
    w->Timer3_Action();
    EXPECT_EQ(w->contentWidth(), p.expectedWidth) << p.name;
    EXPECT_EQ(w->contentHeight(), p.expectedHeight) << p.name;
    EXPECT_FALSE(w->KokoaMuutetaan());
    EXPECT_FALSE(w->Timer3()->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittingCases,
    ::testing::Values(
        // a: wide window, wide picture (canvas 760 x 480, picture drawn 760 x 380)
        FitCase{"a", 760, 500, 1600, 800, 0, 100, 760, 400},
        // b: wide window, tall picture (drawn 320 x 480)
        FitCase{"b", 760, 500, 800, 1200, 440, 0, 320, 500},
        // c: tall window, tall picture (canvas 500 x 680, drawn 453 x 680)
        FitCase{"c", 500, 700, 800, 1200, 47, 0, 453, 700},
        // d: tall window, wide picture: first widened to 700 x 3000 / 680 = 3088.2, then the strips
        FitCase{"d", 500, 700, 3000, 2000, 0, 347, 3088, 353},
        // a square window counts as tall, a square picture as tall (c)
        FitCase{"square", 600, 600, 1000, 1000, 20, 0, 580, 600}),
    testenv::PrintedCaseName());

TEST_F(Fitting, PassWaitsForARequestAndStopsWithoutAPicture)
{
    KuvaIkkuna* w = windowWith(760, 500, 1600, 800);
    w->setKokoaMuutetaan(false);
    w->Timer3()->start();
    w->Timer3_Action();
    EXPECT_EQ(w->contentHeight(), 500);
    EXPECT_TRUE(w->Timer3()->isActive()); // keeps firing, doing nothing

    w->KuvaMittaKangas1()->document()->setPicture(QImage());
    w->setKokoaMuutetaan(true);
    w->Timer3_Action();
    EXPECT_FALSE(w->KokoaMuutetaan());
    EXPECT_FALSE(w->Timer3()->isActive());
    EXPECT_EQ(w->contentHeight(), 500);
}

// A 1600 x 800 picture drawn in a 1000 x 600 canvas (strips 0 and 100): picture pixels 401, 200 and
// 1200, 600 are canvas points 250 (from 250.625), 125, 750 and 375.
TEST_F(Fitting, ResizeRemapsTheCropFromPicturePixels)
{
    KuvaIkkuna* w = windowWith(1000, 620, 1600, 800);
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_EQ(c->size(), QSize(1000, 600));
    c->document()->setCrop({401, 200, 1200, 600});
    c->resizeStarted();
    w->Event_Resized();
    EXPECT_EQ(c->Xalas(), 250);
    EXPECT_EQ(c->Yalas(), 125);
    EXPECT_EQ(c->Xylos(), 750);
    EXPECT_EQ(c->Yylos(), 375);
    EXPECT_EQ(c->KuvanXalas(), 401); // the picture-pixel corners stay
    EXPECT_FALSE(c->KuvanSuurennusMenossa());
    EXPECT_TRUE(c->teravoitetaanKuva());
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_lev"))), "1000");
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_kor"))), "620");
    EXPECT_TRUE(w->KokoaMuutetaan());
    EXPECT_TRUE(w->Timer3()->isActive());
}

TEST_F(Fitting, LiveResizeDrawsCheaplyAndShowsThePercentage)
{
    KuvaIkkuna* w = windowWith(760, 500, 1600, 800);
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_EQ(c->Prosentti(), 47.5); // 1600 pixels drawn 760 points wide
    c->setTeravoitetaanKuva(true);
    w->Event_Resizing();
    EXPECT_FALSE(c->teravoitetaanKuva());
    EXPECT_TRUE(c->KuvanSuurennusMenossa());
    EXPECT_EQ(s(w->Prosenttimaara()->text()), "47.5 %");
}

TEST_F(Fitting, ZoomLabelText)
{
    struct Case {
        double percentage;
        const char* text;
    };
    for (const Case& c : {Case{50, "50.0 %"}, Case{100, "100.0 %"}, Case{33.333, "33.3 %"}, Case{12.25, "12.3 %"},
                          Case{7.04, "7.0 %"}, Case{250, "250.0 %"}})
        EXPECT_EQ(s(KuvaIkkuna::ZoomLabelText(c.percentage)), c.text);
    // The decimal separator is the user's.
    platform::NumberFormat::setLocaleOverride(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(s(KuvaIkkuna::ZoomLabelText(47.5)), "47,5 %");
    platform::NumberFormat::clearLocaleOverride();
}

TEST_F(Fitting, ZoomTimerWaitsForAPercentageThenStops)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_EQ(c->Prosentti(), 0); // nothing fitted yet
    w->Timer2()->start();
    w->Timer2_Action();
    EXPECT_TRUE(w->Prosenttimaara()->text().isEmpty());
    EXPECT_TRUE(w->Timer2()->isActive());
    // 3200 pixels drawn 760 points wide: 23.75 %.
    QImage wide(3200, 1000, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    c->document()->setPicture(wide);
    ASSERT_DOUBLE_EQ(c->Prosentti(), 23.75);
    EXPECT_TRUE(waitUntil([w] { return !w->Timer2()->isActive(); }));
    EXPECT_EQ(s(w->Prosenttimaara()->text()), s(KuvaIkkuna::ZoomLabelText(c->Prosentti())));
}

// A pass reads the strips of the picture in the canvas as it is now, before anything has been drawn:
// the canvas's fit follows a new picture at once.
TEST_F(Fitting, APassUsesTheCanvasAsItIsNotItsLastDrawing)
{
    struct Case {
        int iw, ih, expectedWidth, expectedHeight;
    };
    for (const Case& p : {Case{1600, 800, 760, 400}, Case{800, 1200, 320, 500}}) {
        KuvaIkkuna* w = windowWith(760, 500, p.iw, p.ih);
        w->setKokoaMuutetaan(true);
        w->Timer3_Action();
        EXPECT_EQ(w->contentWidth(), p.expectedWidth) << p.iw << " x " << p.ih;
        EXPECT_EQ(w->contentHeight(), p.expectedHeight) << p.iw << " x " << p.ih;
        w->close();
    }
}

// A rotation made after a pass but before that pass's size change has been reported finished: the
// report does not take the rotation's fit back. (The fitting timer is held until the report has
// come, the order that a busy machine gives.)
TEST_F(Fitting, AFitAskedForAfterAPassOutlivesThatPassesReport)
{
    KuvaIkkuna* w = windowWith(760, 500, 1600, 800);
    ASSERT_TRUE(waitUntil([w] { return settled(w); }));
    w->setKokoaMuutetaan(true);
    w->Timer3_Action();
    ASSERT_EQ(QSize(w->contentWidth(), w->contentHeight()), QSize(760, 400));
    ASSERT_TRUE(w->resizeSettling());

    EXPECT_TRUE(w->_kMenuTyokalutkMenuPyoritaOikealle_Action());
    w->Timer3()->stop();
    EXPECT_TRUE(w->KokoaMuutetaan());
    ASSERT_TRUE(waitUntil([w] { return !w->resizeSettling(); }));
    EXPECT_TRUE(w->KokoaMuutetaan()); // still owed to the turned picture
    ASSERT_TRUE(waitUntil([w] { return settled(w); }, 10000));
    // The 800 x 1600 picture in the 760 x 380 canvas is drawn 190 x 380.
    EXPECT_EQ(QSize(w->contentWidth(), w->contentHeight()), QSize(190, 400));
}

// Entering or leaving full screen drops a fit asked for at the old size; the size that follows asks
// for its own fit once it has settled.
TEST_F(Fitting, FullScreenChangesDropPendingFits)
{
    KuvaIkkuna* w = windowWith(600, 400, 1600, 800);
    ASSERT_TRUE(waitUntil([w] { return settled(w); }));
    w->setKokoaMuutetaan(true);
    w->setFullScreenMode(true);
    EXPECT_FALSE(w->KokoaMuutetaan());
    w->setKokoaMuutetaan(true);
    w->setFullScreenMode(false);
    EXPECT_FALSE(w->KokoaMuutetaan());
    // Back at 600 x 400, whose 600 x 380 canvas draws the picture 600 x 300: the fit takes 80 off.
    EXPECT_TRUE(waitUntil([w] {
        return !w->isFullScreenMode() && settled(w) && w->contentWidth() == 600 && w->contentHeight() == 320;
    }, 10000)) << w->contentWidth() << " x " << w->contentHeight();
}

// Full screen entered and left again at once (F11 twice): the window comes back to its fitted size,
// not to one fitted from the full-screen canvas.
TEST_F(Fitting, FullScreenTwiceQuicklyLeavesTheFittedWindow)
{
    KuvaIkkuna* w = windowWith(760, 400, 1600, 800);
    ASSERT_TRUE(waitUntil([w] { return settled(w); }));
    const int screenWidth = w->screen()->geometry().width();
    for (int round = 0; round < 3; ++round) {
        // Left again as soon as the full-screen size has arrived, its finished report (as a rule)
        // still to come.
        EXPECT_TRUE(w->_kMenuNaytaKokonaytto_Action());
        ASSERT_TRUE(waitUntil([w, screenWidth] { return w->contentWidth() == screenWidth; }));
        EXPECT_TRUE(w->_kMenuNaytaKokonaytto_Action());
        EXPECT_TRUE(waitUntil([w] {
            return !w->isFullScreenMode() && settled(w) && w->contentWidth() == 760 && w->contentHeight() == 400;
        }, 10000)) << "round " << round << ": " << w->contentWidth() << " x " << w->contentHeight();
    }
}

// The watch re-maps once the full-screen window is wider than the available width, and again once
// it has left full screen and is no wider than that. (The watch's own timer is stopped; its ticks
// are made here.)
TEST_F(Fitting, FullScreenWatchRemapsOnEnteringAndLeaving)
{
    KuvaIkkuna* w = windowWith(600, 400, 1600, 800);
    w->Timer1()->stop();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    const QRect screen = w->screen()->geometry();
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, screen.width() - 100, screen.height() - 100));
    c->document()->setCrop({800, c->KuvanYalas(), 1200, c->KuvanYylos()});
    w->Timer1_Action();
    EXPECT_FALSE(w->FullScreenAsetusTehty());
    auto remapped = [c](std::int64_t pixels) {
        return platform::Numbers::truncate(static_cast<double>(c->width() - c->tyhjaLeveys()) / 1600.0 * pixels);
    };

    w->setFullScreenMode(true);
    ASSERT_TRUE(waitUntil([w, screen] { return w->isFullScreenMode() && w->contentWidth() == screen.width(); }));
    w->Timer1_Action();
    EXPECT_TRUE(w->FullScreenAsetusTehty());
    EXPECT_EQ(c->Xalas(), remapped(800));
    EXPECT_EQ(c->Xylos(), remapped(1200));
    EXPECT_EQ(s(w->Prosenttimaara()->text()), s(KuvaIkkuna::ZoomLabelText(fitNow(c).prosentti)));
    w->Timer1_Action(); // done once
    EXPECT_TRUE(w->FullScreenAsetusTehty());

    w->setFullScreenMode(false);
    ASSERT_TRUE(waitUntil([w] { return !w->isFullScreenMode() && w->contentWidth() == 600; }));
    w->Timer1_Action();
    EXPECT_FALSE(w->FullScreenAsetusTehty());
    EXPECT_EQ(c->Xalas(), remapped(800));
    EXPECT_LE(c->Xylos(), 600);
    EXPECT_EQ(s(w->Prosenttimaara()->text()), s(KuvaIkkuna::ZoomLabelText(fitNow(c).prosentti)));
}

TEST_F(Fitting, FullScreenWatchWaitsForAPictureAndComparesStrictlyOnEntering)
{
    KuvaIkkuna* w = openWindow();
    w->Timer1()->stop();
    const QRect screen = w->screen()->geometry();
    // Available width equal to the full-screen width: entering does not count.
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, screen.width(), screen.height()));
    w->KuvaMittaKangas1()->document()->setPicture(cornerPicture(40, 20));
    w->setFullScreenMode(true);
    ASSERT_TRUE(waitUntil([w, screen] { return w->isFullScreenMode() && w->contentWidth() == screen.width(); }));
    w->Timer1_Action();
    EXPECT_FALSE(w->FullScreenAsetusTehty());

    // Without a picture nothing is done; once a picture arrives, the next tick enters.
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, screen.width() - 1, screen.height()));
    w->KuvaMittaKangas1()->document()->setPicture(QImage());
    w->Timer1_Action();
    EXPECT_FALSE(w->FullScreenAsetusTehty());
    w->KuvaMittaKangas1()->document()->setPicture(cornerPicture(40, 20));
    w->Timer1_Action();
    EXPECT_TRUE(w->FullScreenAsetusTehty());
}

TEST_F(Fitting, FullScreenWindowKeepsItsSizeDuringAFit)
{
    KuvaIkkuna* w = windowWith(760, 500, 1600, 800);
    w->setFullScreenMode(true);
    ASSERT_TRUE(waitUntil([w] { return w->isFullScreenMode(); }));
    const QSize full(w->contentWidth(), w->contentHeight());
    w->setKokoaMuutetaan(true);
    w->Timer3_Action();
    EXPECT_EQ(QSize(w->contentWidth(), w->contentHeight()), full);
    EXPECT_TRUE(w->isFullScreenMode());
}

} // namespace
