// The image window as the user meets it: its design, the settings it opens with, the keys, the bare
// strip under the canvas and what it remembers when it moves.
#include "window/WindowTestSupport.h"

#include "services/AsetusModuuli.h"
#include "services/WindowMenuItem.h"
#include "support/CaseNames.h"

#include <QKeyEvent>
#include <QToolBar>
#include <QLabel>

#include <ostream>

using namespace wintest;

namespace {

class WindowDesign : public WindowTest {};

TEST_F(WindowDesign, OpensWithTheDesignValues)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_EQ(w->contentWidth(), 760);
    EXPECT_EQ(w->contentHeight(), 500);
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->AvattuKokonaan());
    // The toolbar stands above the content area, visible, and takes nothing from its size.
    ASSERT_NE(w->MainToolbar(), nullptr);
    EXPECT_TRUE(w->MainToolbar()->isVisible());
    EXPECT_LT(w->MainToolbar()->geometry().bottom(), w->centralWidget()->geometry().top());

    EXPECT_EQ(w->KuvaMittaKangas1()->geometry(), QRect(0, 0, 760, 480));
    EXPECT_EQ(w->Prosenttimaara()->geometry(), QRect(20, 482, 100, 16));
    EXPECT_EQ(w->TiedostoPolku()->geometry(), QRect(146, 482, 594, 16));
    EXPECT_TRUE(w->Prosenttimaara()->text().isEmpty());
    EXPECT_TRUE(w->TiedostoPolku()->text().isEmpty());
    // Small system font, smaller than the regular one.
    EXPECT_LT(w->Prosenttimaara()->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(w->TiedostoPolku()->font(), w->Prosenttimaara()->font());
    EXPECT_EQ(w->KuvaMittaKangas1()->focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(w->Timer1()->interval(), 300);
    EXPECT_TRUE(w->Timer1()->isActive());
    EXPECT_EQ(w->Timer2()->interval(), 100);
    EXPECT_FALSE(w->Timer2()->isActive());
    EXPECT_EQ(w->Timer3()->interval(), 100);
    // The fitting timer runs from creation and stops at its first tick without a picture.
    EXPECT_TRUE(waitUntil([w] { return !w->Timer3()->isActive(); }));
    EXPECT_FALSE(w->KokoaMuutetaan());
}

TEST_F(WindowDesign, ControlsFollowTheirEdgesAndTheSizeHasAFloor)
{
    KuvaIkkuna* w = openWindow();
    w->setContentSize(900, 640);
    EXPECT_TRUE(waitUntil([w] { return w->contentWidth() == 900 && w->contentHeight() == 640; }));
    EXPECT_EQ(w->KuvaMittaKangas1()->geometry(), QRect(0, 0, 900, 620));
    EXPECT_EQ(w->Prosenttimaara()->geometry(), QRect(20, 622, 100, 16));
    EXPECT_EQ(w->TiedostoPolku()->geometry(), QRect(146, 622, 734, 16));

    w->setContentSize(10, 10);
    EXPECT_TRUE(waitUntil([w] { return w->contentWidth() == 64 && w->contentHeight() == 64; }));
}

TEST_F(WindowDesign, FirstRunWithoutStoredSettings)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    EXPECT_EQ(c->dpiarvo(), 300.0); // the canvas's own default
    EXPECT_FALSE(c->Nayta_in());
    EXPECT_FALSE(c->Nayta_cm());
    EXPECT_FALSE(c->Nayta_px());
    EXPECT_FALSE(c->Nayta_ppi());
    EXPECT_FALSE(c->Nayta_pt());
    EXPECT_FALSE(c->KaytaMaskia());
}

TEST_F(WindowDesign, AppliesStoredDisplaySettingsExactly)
{
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("dpiarvo"), QStringLiteral("250.5"));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Nayta_cm"), QStringLiteral("True"));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Nayta_in"), QStringLiteral("true")); // not "True"
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("UseMask"), QStringLiteral("True"));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Nayta_ppi"), QStringLiteral("False"));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Nayta_pt"), QStringLiteral("True"));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Nayta_px"), QStringLiteral("1"));
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    EXPECT_EQ(c->dpiarvo(), 250.5);
    EXPECT_TRUE(c->Nayta_cm());
    EXPECT_FALSE(c->Nayta_in());
    EXPECT_TRUE(c->KaytaMaskia());
    EXPECT_FALSE(c->Nayta_ppi());
    EXPECT_TRUE(c->Nayta_pt());
    EXPECT_FALSE(c->Nayta_px());
}

struct SizeCase {
    const char* width;
    const char* height;
    int expectedWidth;
    int expectedHeight;
    // The texts left in the store: the stored ones, or none where they failed their check.
    const char* keptWidth;
    const char* keptHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << "stored " << (*c.width ? c.width : "none") << " x " << (*c.height ? c.height : "none");
}

class StoredSize : public WindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StoredSize, IsAppliedWithAFloorOf200)
{
    const SizeCase& p = GetParam();
    if (*p.width) AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_lev"), QLatin1String(p.width));
    if (*p.height) AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_kor"), QLatin1String(p.height));
    KuvaIkkuna* w = openWindow();
    EXPECT_EQ(w->contentWidth(), p.expectedWidth);
    EXPECT_EQ(w->contentHeight(), p.expectedHeight);
    // Opening writes neither the size nor the position.
    ASSERT_TRUE(waitUntil([w] { return !w->resizeSettling(); }));
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_lev"))), p.keptWidth);
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_kor"))), p.keptHeight);
    // (A window larger than the screen may be moved by the window system once it shows, which
    // counts as a move.)
    if (p.expectedWidth < 1280 && p.expectedHeight < 800) {
        EXPECT_TRUE(AsetusModuuli::LueAsetus(QStringLiteral("IkkunaTop")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredSize,
                         ::testing::Values(SizeCase{"", "", 760, 500, "", ""}, SizeCase{"150", "90", 200, 200, "150", "90"},
                                           SizeCase{"1000.9", "700", 1000, 700, "1000.9", "700"},
                                           SizeCase{"199", "201", 200, 201, "199", "201"},
                                           SizeCase{"1280", "800", 1280, 800, "1280", "800"},
                                           // larger than the 1280 x 800 screen: the design size
                                           SizeCase{"1500", "900", 760, 500, "", ""},
                                           SizeCase{"1500", "700", 760, 700, "", "700"},
                                           SizeCase{"100000", "100000", 760, 500, "", ""}),
                         testenv::PrintedCaseName());

TEST_F(WindowDesign, PlusAndMinusKeysResizeByTwentyWithinLimits)
{
    KuvaIkkuna* w = openWindow();
    QTest::keyClick(w, '+');
    EXPECT_EQ(w->contentWidth(), 780);
    EXPECT_EQ(w->contentHeight(), 520);
    QTest::keyClick(w, '-');
    QTest::keyClick(w, '-');
    EXPECT_EQ(w->contentWidth(), 740);
    EXPECT_EQ(w->contentHeight(), 480);

    // "+" needs width + 20 and height + 20 strictly below the available area.
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 760, 900));
    QTest::keyClick(w, '+');
    EXPECT_EQ(w->contentWidth(), 740);
    platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 761, 900));
    QTest::keyClick(w, '+');
    EXPECT_EQ(w->contentWidth(), 760);
    EXPECT_EQ(w->contentHeight(), 500);

    // "-" keeps the minimum of 64: a 70 x 300 window stays as it is.
    w->setContentSize(70, 300);
    QTest::keyClick(w, '-');
    EXPECT_EQ(w->contentWidth(), 70);
    EXPECT_EQ(w->contentHeight(), 300);
    w->setContentSize(84, 300);
    QTest::keyClick(w, '-');
    EXPECT_EQ(w->contentWidth(), 64);
    EXPECT_EQ(w->contentHeight(), 280);
}

TEST_F(WindowDesign, EveryKeyIsConsumedAndOtherKeysChangeNothing)
{
    KuvaIkkuna* w = openWindow();
    for (const auto& key : {std::make_pair(Qt::Key_A, QStringLiteral("a")), std::make_pair(Qt::Key_Plus, QStringLiteral("+")),
                            std::make_pair(Qt::Key_Space, QStringLiteral(" "))}) {
        QKeyEvent press(QEvent::KeyPress, key.first, Qt::NoModifier, key.second);
        press.ignore();
        QApplication::sendEvent(w, &press);
        EXPECT_TRUE(press.isAccepted()) << s(key.second);
    }
    EXPECT_EQ(w->contentWidth(), 780); // only the "+" acted
    EXPECT_EQ(w->contentHeight(), 520);
}

TEST_F(WindowDesign, ClickOnTheBareStripTakesTheEmptyStripsOff)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    // 720 x 480 pixels in the 760 x 480 canvas: a strip of 40 on the right.
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    c->document()->setPicture(picture);
    ASSERT_EQ(c->tyhjaLeveys(), 40);
    c->setTeravoitetaanKuva(true);
    // Between the zoom label (20..120) and the path label (146..) lies bare window surface.
    QTest::mousePress(w->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 490));
    EXPECT_FALSE(c->teravoitetaanKuva());
    EXPECT_EQ(w->contentWidth(), 760);
    QTest::mouseRelease(w->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 490));
    EXPECT_EQ(w->contentWidth(), 720);
    EXPECT_EQ(w->contentHeight(), 500);

    // 720 x 450 pixels in the 720 x 480 canvas: a strip of 30 below.
    picture = QImage(720, 450, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    c->document()->setPicture(picture);
    ASSERT_EQ(c->width(), 720);
    ASSERT_EQ(c->tyhjaKorkeus(), 30);
    QTest::mouseClick(w->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 490));
    EXPECT_EQ(w->contentWidth(), 720);
    EXPECT_EQ(w->contentHeight(), 470);

    // With no empty strip a click changes no size.
    ASSERT_EQ(c->tyhjaLeveys(), 0);
    ASSERT_EQ(c->tyhjaKorkeus(), 0);
    QTest::mouseClick(w->centralWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 460));
    EXPECT_EQ(w->contentWidth(), 720);
    EXPECT_EQ(w->contentHeight(), 470);
}

TEST_F(WindowDesign, ClickOnThePathLabelChangesNothing)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    c->document()->setPicture(picture);
    ASSERT_EQ(c->tyhjaLeveys(), 40);
    c->setTeravoitetaanKuva(true);
    w->TiedostoPolku()->setText(QStringLiteral("/tmp/somewhere/picture.jpg"));
    QTest::mouseClick(w->TiedostoPolku(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    QTest::mouseClick(w->Prosenttimaara(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    EXPECT_EQ(w->contentWidth(), 760);
    EXPECT_TRUE(c->teravoitetaanKuva());
    EXPECT_EQ(s(w->TiedostoPolku()->text()), "/tmp/somewhere/picture.jpg");
}

TEST_F(WindowDesign, MovingWritesThePositionAfterOpening)
{
    KuvaIkkuna* w = openWindow();
    w->setContentLeft(321);
    w->setContentTop(234);
    EXPECT_TRUE(waitUntil([] { return AsetusModuuli::LueAsetus(QStringLiteral("IkkunaTop")) == QLatin1String("234"); }));
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("IkkunaLeft"))), "321");
}

TEST_F(WindowDesign, UserResizeWritesTheSizeAndRequestsAFit)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_TRUE(waitUntil([w] { return !w->Timer3()->isActive(); }));
    w->setContentSize(700, 450);
    EXPECT_TRUE(waitUntil([] { return AsetusModuuli::LueAsetus(QStringLiteral("Kvi_kor")) == QLatin1String("450"); }));
    EXPECT_EQ(s(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_lev"))), "700");
    // Without a picture the requested fit ends at the timer's next tick.
    EXPECT_TRUE(waitUntil([w] { return !w->Timer3()->isActive() && !w->KokoaMuutetaan(); }));
    // A live resize sets the zoom label from the percentage, even one of 0.
    EXPECT_EQ(s(w->Prosenttimaara()->text()), s(KuvaIkkuna::ZoomLabelText(0)));
}

TEST_F(WindowDesign, ResizeReportsBeforeOpeningAreIgnored)
{
    KuvaIkkuna* w = openWindow();
    w->setAvattuKokonaan(false);
    w->Event_Resized();
    w->Event_Resizing();
    w->Event_Moved();
    EXPECT_TRUE(AsetusModuuli::LueAsetus(QStringLiteral("Kvi_lev")).isEmpty());
    EXPECT_TRUE(AsetusModuuli::LueAsetus(QStringLiteral("IkkunaTop")).isEmpty());
    EXPECT_TRUE(w->Prosenttimaara()->text().isEmpty());
    EXPECT_FALSE(w->KokoaMuutetaan());
}

TEST_F(WindowDesign, ScalingFactorIsTheBackingScaleFactor)
{
    KuvaIkkuna* w = openWindow();
    platform::Window::setScaleFactorOverride(2.0);
    EXPECT_FLOAT_EQ(w->ScalingFactor(), 2.0f);
    platform::Window::setScaleFactorOverride(1.0);
    EXPECT_FLOAT_EQ(w->ScalingFactor(), 1.0f);
}

} // namespace

// A stored resolution that is not a number from 1 to 10000 ppi is ignored; the number at the start
// of any other text is read.
TEST_F(WindowTest, StoredResolutionOutsideItsRangeIsIgnored)
{
    struct Case { const char* stored; double expected; };
    const Case cases[] = {{"inf", 300},    {"nan", 300},   {"1e999", 300}, {"-inf", 300}, {"250.5", 250.5},
                          {"abc", 300},    {"0", 300},     {"1e308", 300}, {"1e-300", 300}, {"72abc", 72}};
    for (const Case& c : cases) {
        AsetusModuuli::KirjoitaAsetus(QStringLiteral("dpiarvo"), QString::fromLatin1(c.stored));
        KuvaIkkuna* w = openWindow();
        EXPECT_DOUBLE_EQ(w->KuvaMittaKangas1()->dpiarvo(), c.expected) << c.stored;
        w->close();
    }
}
