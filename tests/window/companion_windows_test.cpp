// The companion windows of image windows: the Magnifier and Info commands with their placement,
// one companion of a kind per image window, the companion timer that shows them only with their
// front image window, File > Close on each kind of window, the companions' steps when another file
// opens, and their geometry written back as they move, resize and close, and at quit.
#include "AppWindowTest.h"
#include "app/App.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "info/InfoIkkuna.h"
#include "info/TermiModule.h"
#include "platform/shell/PointerButtons.h"
#include "services/AsetusModuuli.h"
#include "services/Settings.h"
#include "support/CaseNames.h"
#include "window/CompanionWindows.h"
#include "window/LaskuriLuokka.h"
#include "window/SuurennusIkkuna.h"

namespace {

using namespace wintest;

constexpr const char* kPicture = "tiff_rgb8_icc_srgb_96dpi.tif";
constexpr const char* kOtherPicture = "png_rgba_icc_exif_144dpi.png";

class Companions : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        app()->Laskuri->stop(); // the tests run its action themselves
        app()->PaallimmainenIkkuna = nullptr;
        setSavedMagnifier(0, 0, 0, 0);
        setSavedInfo(0, 0, 0, 0);
        platform::PointerButtons::setOverride(0);
    }
    void TearDown() override
    {
        platform::PointerButtons::setOverride(-1);
        AppWindowTest::TearDown();
    }

    static App* app() { return App::instance(); }
    static void setSavedMagnifier(int width, int height, int top, int left)
    {
        Settings::setWholeNumber(Settings::Key::Sli_lev, width);
        Settings::setWholeNumber(Settings::Key::Sli_kor, height);
        Settings::setWholeNumber(Settings::Key::Sli_top, top);
        Settings::setWholeNumber(Settings::Key::Sli_left, left);
    }
    static void setSavedInfo(int width, int height, int top, int left)
    {
        Settings::setWholeNumber(Settings::Key::Ili_lev, width);
        Settings::setWholeNumber(Settings::Key::Ili_kor, height);
        Settings::setWholeNumber(Settings::Key::Ili_top, top);
        Settings::setWholeNumber(Settings::Key::Ili_left, left);
    }

    // An image window showing a fixture file, in front.
    KuvaIkkuna* openPicture(const char* name = kPicture)
    {
        KuvaIkkuna* w = openWindow();
        w->AvaaKuva(fixture(name));
        EXPECT_FALSE(w->document()->wholePicture().isNull());
        platform::WindowList::instance().bringToFront(w);
        return w;
    }
    static void front(QWidget* w) { platform::WindowList::instance().bringToFront(w); }
    // The companion that command opens for w: its magnifier or its information window.
    static platform::Window* companionOf(KuvaIkkuna* w, MenuName command)
    {
        if (command == MenuName::MenuTyokalutSuurennuslasi) return CompanionWindows::magnifierOf(w);
        return CompanionWindows::informationOf(w);
    }
    static constexpr MenuName kCompanionCommands[] = {MenuName::MenuTyokalutSuurennuslasi, MenuName::kMenuTyokalutInfo};
    // The image window w, made the active front window, opens the companion of command.
    static QPointer<platform::Window> openCompanion(KuvaIkkuna* w, MenuName command)
    {
        activate(w);
        choose(command);
        return companionOf(w, command);
    }
    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }
    static void tick() { App::instance()->Laskuri->Event_Action(); }
    static QRect contentGeometry(platform::Window* w)
    {
        return QRect(w->contentLeft(), w->contentTop(), w->contentWidth(), w->contentHeight());
    }
};

// ---- Placement --------------------------------------------------------------------------------

TEST(CompanionPlacement, TheRuleTakesSavedValuesAboveItsLimitsAndCentresOnTheAvailableArea)
{
    using Saved = CompanionWindows::Saved;
    struct Case {
        const char* what;
        Saved saved;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {"nothing saved: design size, centred", {0, 0, 0, 0}, QRect(0, 0, 1280, 800), QRect(490, 250, 300, 300)},
        {"the area's origin counts", {0, 0, 0, 0}, QRect(100, 40, 1280, 800), QRect(590, 290, 300, 300)},
        {"odd halves truncate", {301, 201, 0, 0}, QRect(0, 0, 1001, 601), QRect(350, 200, 301, 201)},
        {"saved size and place", {400, 250, 200, 150}, QRect(0, 0, 1280, 800), QRect(150, 200, 400, 250)},
        {"top 30 centres, left 31 stays", {0, 0, 30, 31}, QRect(0, 0, 1280, 800), QRect(31, 250, 300, 300)},
        {"top 31 stays, left 30 centres", {0, 0, 31, 30}, QRect(0, 0, 1280, 800), QRect(490, 31, 300, 300)},
        {"centring uses the saved size", {600, 100, 0, 0}, QRect(0, 0, 1280, 800), QRect(340, 350, 600, 100)},
        {"negative sizes keep the design size", {-5, -1, 500, 600}, QRect(0, 0, 1280, 800), QRect(600, 500, 300, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompanionWindows::placement(c.saved, 300, 300, c.area), c.expected);
    }
}

TEST_F(Companions, ANewMagnifierTakesTheSavedGeometryAboveZeroAndThirty)
{
    KuvaIkkuna* w = openPicture();
    setSavedMagnifier(420, 260, 210, 160);
    EXPECT_TRUE(choose(MenuName::MenuTyokalutSuurennuslasi));
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(contentGeometry(m), QRect(160, 210, 420, 260));
    // The placement by code stored nothing.
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), 210);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_lev), 420);
}

TEST_F(Companions, NothingSavedCentresTheDesignSizeOnTheAvailableAreaWithItsOrigin)
{
    platform::Screens::setAvailableGeometryOverride(QRect(64, 28, 1216, 772));
    KuvaIkkuna* w = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(contentGeometry(m), QRect(64 + 608 - 150, 28 + 386 - 150, 300, 300));
}

TEST_F(Companions, ShiftCentresANewMagnifierAtItsDesignSizeAndLeavesTheSavedValues)
{
    KuvaIkkuna* w = openPicture();
    setSavedMagnifier(500, 400, 100, 120);
    platform::Keyboard::setShiftOverride(1);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(contentGeometry(m), QRect(490, 250, 300, 300));
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_lev), 500);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), 100);
    // Shift does nothing to the information window's placement.
    setSavedInfo(500, 450, 90, 70);
    front(w);
    choose(MenuName::kMenuTyokalutInfo);
    InfoIkkuna* info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(contentGeometry(info), QRect(70, 90, 500, 450));
}

// Window frames as a decorating window system draws them, for the length of a test.
struct FramedWindows {
    explicit FramedWindows(const QMargins& frame) { platform::Screens::setFrameMarginsOverride(frame); }
    ~FramedWindows() { platform::Screens::restoreFrameMargins(); }
    FramedWindows(const FramedWindows&) = delete;
    FramedWindows& operator=(const FramedWindows&) = delete;
};

// A stored size as large as the screen's available area leaves no room for the title bar: it fails
// its check, is dropped from the store and the companion opens with its title bar on the screen.
// A size that leaves room for the frame is kept.
TEST_F(Companions, ASavedSizeLeavesRoomForTheFrameSoTheTitleBarStaysOnTheScreen)
{
    const QRect area(0, 0, 1920, 1200);
    const QMargins frame(2, 30, 2, 3);
    platform::Screens::setAvailableGeometryOverride(area);
    FramedWindows framed(frame);
    KuvaIkkuna* w = openPicture();
    for (const MenuName command : kCompanionCommands) {
        SCOPED_TRACE(nameOf(command));
        const bool magnifier = command == MenuName::MenuTyokalutSuurennuslasi;
        const Settings::Key widthKey = magnifier ? Settings::Key::Sli_lev : Settings::Key::Ili_lev;
        const Settings::Key heightKey = magnifier ? Settings::Key::Sli_kor : Settings::Key::Ili_kor;
        magnifier ? setSavedMagnifier(1920, 1200, 0, 0) : setSavedInfo(1920, 1200, 0, 0);
        front(w);
        choose(command);
        platform::Window* companion = companionOf(w, command);
        ASSERT_NE(companion, nullptr);
        const QRect content = contentGeometry(companion);
        EXPECT_GE(content.top() - frame.top(), area.top()) << "the title bar is above the screen";
        EXPECT_TRUE(area.contains(content.marginsAdded(frame))) << content.x() << "," << content.y() << " "
                                                                << content.width() << "x" << content.height();
        EXPECT_EQ(AsetusModuuli::LueAsetus(Settings::name(widthKey)), QString());
        EXPECT_EQ(AsetusModuuli::LueAsetus(Settings::name(heightKey)), QString());
        companion->close();
        EXPECT_LT(Settings::wholeNumber(heightKey), 1200);

        // The largest content whose frame fits the area is kept, and the window opens with its
        // title bar on the screen.
        magnifier ? setSavedMagnifier(1916, 1167, 0, 0) : setSavedInfo(1916, 1167, 0, 0);
        front(w);
        choose(command);
        companion = companionOf(w, command);
        ASSERT_NE(companion, nullptr);
        EXPECT_EQ(contentGeometry(companion), QRect(2, 30, 1916, 1167));
        companion->close();
    }
}

TEST_F(Companions, TheInformationWindowTakesItsOwnSavedGeometryAndReadsTheFile)
{
    KuvaIkkuna* w = openPicture();
    setSavedInfo(500, 450, 90, 70);
    choose(MenuName::kMenuTyokalutInfo);
    InfoIkkuna* info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->KohdeIkkuna(), w);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(contentGeometry(info), QRect(70, 90, 500, 450));
    // Shown as the front window, as a window that its command makes is.
    EXPECT_EQ(platform::WindowList::instance().at(0), info);
}

// ---- One companion of a kind per image window ------------------------------------------------

TEST_F(Companions, EachToggleOpensThenClosesAndClosesTheOtherKindFirst)
{
    KuvaIkkuna* w = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    QPointer<SuurennusIkkuna> m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Canvas1()->KohdeIkkuna(), w);
    EXPECT_EQ(platform::WindowList::instance().at(0), m);

    // The item's text follows the magnifier. (Each command below is chosen in the image window,
    // which the user brings forward again past the companion that the last command showed.)
    front(w);
    platform::MenuDispatcher::instance().prepare();
    EXPECT_EQ(item(MenuName::MenuTyokalutSuurennuslasi)->text(), QStringLiteral("Hide Magnifier"));

    choose(MenuName::kMenuTyokalutInfo);
    EXPECT_TRUE(m.isNull() || m->isClosed());
    QPointer<InfoIkkuna> info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);

    front(w);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    EXPECT_TRUE(info.isNull() || info->isClosed());
    m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);

    front(w);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    EXPECT_EQ(CompanionWindows::magnifierOf(w), nullptr);
    EXPECT_EQ(CompanionWindows::informationOf(w), nullptr);
    platform::MenuDispatcher::instance().prepare();
    EXPECT_EQ(item(MenuName::MenuTyokalutSuurennuslasi)->text(), QStringLiteral("Show Magnifier"));
}

TEST_F(Companions, AToggleActsOnItsOwnImageWindowsCompanionsOnly)
{
    KuvaIkkuna* a = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    KuvaIkkuna* b = openPicture(kOtherPicture);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* ma = CompanionWindows::magnifierOf(a);
    SuurennusIkkuna* mb = CompanionWindows::magnifierOf(b);
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    EXPECT_NE(ma, mb);
    EXPECT_EQ(mb->Canvas1()->KohdeIkkuna(), b);

    front(b);
    choose(MenuName::MenuTyokalutSuurennuslasi); // b is in front
    EXPECT_EQ(CompanionWindows::magnifierOf(b), nullptr);
    EXPECT_EQ(CompanionWindows::magnifierOf(a), ma);
}

TEST_F(Companions, EmptyWindowsAndWindowsWithoutAFileIgnoreTheToggles)
{
    KuvaIkkuna* empty = openWindow();
    front(empty);
    EXPECT_TRUE(choose(MenuName::MenuTyokalutSuurennuslasi));
    EXPECT_TRUE(choose(MenuName::kMenuTyokalutInfo));
    EXPECT_EQ(platform::WindowList::instance().count(), 1);

    // A picture without a remembered file: the magnifier works, the information window does not.
    empty->KuvaMittaKangas1()->document()->setPicture(cornerPicture(40, 30));
    choose(MenuName::kMenuTyokalutInfo);
    EXPECT_EQ(CompanionWindows::informationOf(empty), nullptr);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    EXPECT_NE(CompanionWindows::magnifierOf(empty), nullptr);
}

TEST_F(Companions, AHiddenMagnifierIsFoundAndClosedByTheToggle)
{
    KuvaIkkuna* w = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    m->hide();
    front(w);
    EXPECT_EQ(CompanionWindows::magnifierOf(w), m);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    EXPECT_EQ(CompanionWindows::magnifierOf(w), nullptr);
}

// ---- Front image window and visibility --------------------------------------------------------

TEST_F(Companions, CompanionsShowOnlyWhileTheirImageWindowIsTheFrontImageWindow)
{
    KuvaIkkuna* a = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    KuvaIkkuna* b = openPicture(kOtherPicture);
    choose(MenuName::kMenuTyokalutInfo);
    SuurennusIkkuna* ma = CompanionWindows::magnifierOf(a);
    InfoIkkuna* ib = CompanionWindows::informationOf(b);
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(ib, nullptr);

    struct Step {
        const char* what;
        QWidget* frontWindow;
        KuvaIkkuna* expectedFront;
        bool magnifierOfA;
        bool infoOfB;
    };
    const Step steps[] = {
        {"b in front", b, b, false, true},
        {"b stays in front", b, b, false, true},
        {"a comes forward", a, a, true, false},
        {"a's magnifier in front: a is still the front image window", ma, a, true, false},
        {"b again", b, b, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        front(s.frontWindow);
        EXPECT_EQ(TermiModule::MikaIkkuna(), s.expectedFront);
        tick();
        EXPECT_EQ(app()->PaallimmainenIkkuna, s.expectedFront);
        EXPECT_EQ(ma->isVisible(), s.magnifierOfA);
        EXPECT_EQ(ib->isVisible(), s.infoOfB);
    }
    // Hidden companions stay open, with their owners.
    EXPECT_EQ(CompanionWindows::magnifierOf(a), ma);
}

TEST_F(Companions, WithoutImageWindowsTheLastFrontImageWindowIsKept)
{
    KuvaIkkuna* w = openPicture();
    tick();
    EXPECT_EQ(app()->PaallimmainenIkkuna, w);
    // A magnifier alone in the list: no front image window, and the last one is kept.
    auto* orphan = new SuurennusIkkuna();
    platform::WindowList::instance().remove(w);
    EXPECT_EQ(TermiModule::MikaIkkuna(), nullptr);
    tick();
    EXPECT_EQ(app()->PaallimmainenIkkuna, w);
    platform::WindowList::instance().add(w);
    orphan->close();
}

TEST_F(Companions, AMagnifierWithoutAnImageWindowClosesItselfOnItsTimer)
{
    auto* orphan = new SuurennusIkkuna();
    QPointer<SuurennusIkkuna> guard(orphan);
    EXPECT_EQ(orphan->Canvas1()->KohdeIkkuna(), nullptr);
    orphan->show();
    // Painting it draws nothing and closes nothing.
    (void)orphan->Canvas1()->grab();
    EXPECT_FALSE(orphan->isClosed());
    orphan->Timer1_Action();
    EXPECT_TRUE(guard.isNull() || guard->isClosed());
}

// ---- Close, opening another file, closing the image window -----------------------------------

// A way the user closes the window in front: File > Close, or Ctrl+W typed in the active window.
struct CloseWay {
    const char* name;
    // Brings window forward as the user would and closes it that way.
    void (*close)(platform::Window* window);
};

void PrintTo(const CloseWay& c, std::ostream* os) { *os << c.name; }

class CompanionsClosing : public Companions, public ::testing::WithParamInterface<CloseWay> {};

// Each kind of window in front closes, and only it: a companion leaves its image window open; the
// image window closes with its companion (the new magnifier came up in front, and the user brings
// the image window forward again).
TEST_P(CompanionsClosing, TheWindowInFrontClosesWhateverItsKind)
{
    KuvaIkkuna* w = openPicture();
    for (const MenuName command : kCompanionCommands) {
        SCOPED_TRACE(nameOf(command));
        QPointer<platform::Window> companion = openCompanion(w, command);
        ASSERT_NE(companion, nullptr);
        GetParam().close(companion);
        EXPECT_TRUE(companion.isNull() || companion->isClosed());
        EXPECT_FALSE(w->isClosed());
    }

    activate(w);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    QPointer<SuurennusIkkuna> m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    QPointer<KuvaIkkuna> guard(w);
    GetParam().close(w);
    EXPECT_TRUE(guard.isNull() || guard->isClosed());
    EXPECT_TRUE(m.isNull() || m->isClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CompanionsClosing,
    ::testing::Values(CloseWay{"FileClose",
                               [](platform::Window* window) {
                                   platform::WindowList::instance().bringToFront(window);
                                   EXPECT_TRUE(platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuSulje));
                               }},
                      CloseWay{"CtrlW",
                               [](platform::Window* window) {
                                   window->showAndRaise();
                                   window->activateWindow();
                                   QApplication::setActiveWindow(window);
                                   ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                                   QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
                               }}),
    testenv::PrintedCaseName());

// A companion that its command makes is the window the user sees come up: it is in front and
// active, so Ctrl+W typed at once closes it and not its image window.
TEST_F(Companions, ANewCompanionIsTheActiveFrontWindowAndCtrlWClosesIt)
{
    KuvaIkkuna* w = openPicture();
    QPointer<KuvaIkkuna> guard(w);
    for (const MenuName command : kCompanionCommands) {
        SCOPED_TRACE(nameOf(command));
        QPointer<platform::Window> companion = openCompanion(w, command);
        ASSERT_NE(companion, nullptr);
        EXPECT_EQ(platform::WindowList::instance().at(0), companion.data());
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == companion.data(); }));
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(companion.isNull() || companion->isClosed());
        ASSERT_FALSE(guard.isNull());
        EXPECT_FALSE(guard->isClosed());
    }
}

// The timer shows a companion again behind the user's back: that showing asks the window system
// not to activate it, so the image window the user has just brought forward keeps the keyboard;
// the command's own showing activates it. (The offscreen platform of the tests activates every
// window it shows, so what is checked is what each showing asks of the window system.)
TEST_F(Companions, ACompanionShownAgainByTheTimerDoesNotAskForTheFocus)
{
    struct ShowWatcher : QObject {
        QList<bool> withoutActivating;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                withoutActivating << static_cast<QWidget*>(watched)->testAttribute(Qt::WA_ShowWithoutActivating);
            return false;
        }
    };
    ShowWatcher watcher;
    KuvaIkkuna* a = openPicture();
    activate(a);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* ma = CompanionWindows::magnifierOf(a);
    ASSERT_NE(ma, nullptr);
    ma->installEventFilter(&watcher);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == ma; }));

    KuvaIkkuna* b = openPicture(kOtherPicture);
    activate(b);
    tick();
    ASSERT_FALSE(ma->isVisible());
    activate(a);
    tick();
    EXPECT_TRUE(ma->isVisible());
    ASSERT_EQ(watcher.withoutActivating.size(), 1);
    EXPECT_TRUE(watcher.withoutActivating[0]) << "the timer's showing asked for the focus";
    EXPECT_EQ(TermiModule::MikaIkkuna(), a);

    // The next command's companion is activated again.
    front(a);
    choose(MenuName::kMenuTyokalutInfo);
    InfoIkkuna* info = CompanionWindows::informationOf(a);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == info; }));
}

// A minimised image window is out of sight: it is not the front image window, and its companions
// hide; the next image window's come up in its place.
TEST_F(Companions, AMinimisedImageWindowsCompanionsHide)
{
    KuvaIkkuna* a = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    KuvaIkkuna* b = openPicture(kOtherPicture);
    choose(MenuName::kMenuTyokalutInfo);
    SuurennusIkkuna* ma = CompanionWindows::magnifierOf(a);
    InfoIkkuna* ib = CompanionWindows::informationOf(b);
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(ib, nullptr);
    front(a);
    tick();
    ASSERT_TRUE(ma->isVisible());
    ASSERT_FALSE(ib->isVisible());

    a->showMinimized();
    front(a); // still first in the list, as a minimised window may stay
    tick();
    EXPECT_FALSE(ma->isVisible());
    EXPECT_TRUE(ib->isVisible());
    EXPECT_EQ(app()->PaallimmainenIkkuna, b);

    // With every image window minimised, no companion shows.
    b->showMinimized();
    tick();
    EXPECT_FALSE(ma->isVisible());
    EXPECT_FALSE(ib->isVisible());

    a->showNormal();
    front(a);
    tick();
    EXPECT_TRUE(ma->isVisible());
    EXPECT_FALSE(ib->isVisible());
}

TEST_F(Companions, AnotherFileGoesToTheMagnifierAndClosesTheInformationWindow)
{
    KuvaIkkuna* a = openPicture();
    choose(MenuName::kMenuTyokalutInfo);
    QPointer<InfoIkkuna> infoA = CompanionWindows::informationOf(a);
    KuvaIkkuna* b = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* mb = CompanionWindows::magnifierOf(b);
    ASSERT_NE(infoA, nullptr);
    ASSERT_NE(mb, nullptr);

    b->AvaaKuva(fixture(kOtherPicture));
    EXPECT_EQ(mb->Canvas1()->Kuva().cacheKey(), b->document()->wholePicture().cacheKey());
    EXPECT_FALSE(infoA.isNull() || infoA->isClosed()); // another window's companion

    a->AvaaKuva(fixture(kOtherPicture));
    EXPECT_TRUE(infoA.isNull() || infoA->isClosed());

    // An unreadable file leaves the magnifier without a picture.
    const QString bad = fixture("jpeg_truncated.jpg") + QStringLiteral(".missing");
    b->AvaaKuva(bad);
    EXPECT_TRUE(mb->Canvas1()->Kuva().isNull());
    EXPECT_EQ(CompanionWindows::magnifierOf(b), mb);
}

TEST_F(Companions, TheInformationWindowStaysThroughATurnAndClosesWithTheNextFile)
{
    KuvaIkkuna* w = openPicture();
    choose(MenuName::kMenuTyokalutInfo);
    QPointer<InfoIkkuna> info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);
    choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    choose(MenuName::kMenuTyokalutkMenuVaakapeilikuva);
    EXPECT_FALSE(info.isNull() || info->isClosed());
    w->AvaaKuva(fixture(kOtherPicture));
    EXPECT_TRUE(info.isNull() || info->isClosed());
}

TEST_F(Companions, TheMagnifierFollowsATurnOfThePicture)
{
    KuvaIkkuna* w = openPicture();
    choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    EXPECT_EQ(m->Canvas1()->Kuva().size(), w->document()->wholePicture().size());
    EXPECT_EQ(m->Canvas1()->Kuva().cacheKey(), w->document()->wholePicture().cacheKey());
}

// ---- Geometry written back ---------------------------------------------------------------------

TEST_F(Companions, MovesAndResizesWithTheButtonDownAreStoredAtOnceAndClosingStoresAll)
{
    KuvaIkkuna* w = openPicture();
    setSavedMagnifier(300, 300, 100, 100);
    choose(MenuName::MenuTyokalutSuurennuslasi);
    QPointer<SuurennusIkkuna> m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));

    // Moved and resized by code, button up: nothing stored.
    m->setContentLeft(400);
    m->setContentTop(300);
    m->setContentSize(200, 180);
    QCoreApplication::processEvents();
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_left), 100);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_lev), 300);

    // The user drags and resizes: the button is down while the events arrive, and the values are
    // there before any "resize finished" report.
    platform::PointerButtons::setOverride(1);
    m->setContentLeft(420);
    m->setContentTop(333);
    EXPECT_TRUE(waitUntil([&] { return Settings::wholeNumber(Settings::Key::Sli_left) == 420; }));
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), m->contentTop());
    m->setContentSize(260, 240);
    EXPECT_TRUE(waitUntil([&] { return Settings::wholeNumber(Settings::Key::Sli_lev) == 260; }));
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_kor), m->contentHeight());
    platform::PointerButtons::setOverride(0);

    // Closing stores all four as they then are.
    m->setContentLeft(150);
    const QRect last = contentGeometry(m);
    m->close();
    EXPECT_EQ(QRect(Settings::wholeNumber(Settings::Key::Sli_left), Settings::wholeNumber(Settings::Key::Sli_top), Settings::wholeNumber(Settings::Key::Sli_lev),
                    Settings::wholeNumber(Settings::Key::Sli_kor)),
              last);
}

TEST_F(Companions, ClosingTheImageWindowClosesItsCompanionsWhichStoreTheirGeometry)
{
    KuvaIkkuna* w = openPicture();
    setSavedInfo(320, 280, 60, 80);
    choose(MenuName::kMenuTyokalutInfo);
    QPointer<InfoIkkuna> info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);
    info->setContentLeft(91);
    w->close();
    EXPECT_TRUE(info.isNull() || info->isClosed());
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_left), 91);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_lev), 320);
}

TEST(CompanionQuit, QuitCopiesTheCompanionsGeometryBeforeTheStateIsWritten)
{
    testenv::removePreferences();
    App* app = App::Startup();
    app->Laskuri->stop();
    auto* w = platform::WindowList::instance().first<KuvaIkkuna>();
    ASSERT_NE(w, nullptr);
    w->AvaaKuva(testenv::fixture(QLatin1String(kPicture)));
    Settings::setWholeNumber(Settings::Key::Sli_lev, 310);
    Settings::setWholeNumber(Settings::Key::Sli_kor, 290);
    Settings::setWholeNumber(Settings::Key::Sli_top, 140);
    Settings::setWholeNumber(Settings::Key::Sli_left, 170);
    platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(w);
    ASSERT_NE(m, nullptr);
    m->hide(); // a hidden companion closes and stores like a visible one
    m->setContentLeft(205);
    App::Quit();
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_left")), QStringLiteral("205"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_top")), QStringLiteral("140"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_lev")), QStringLiteral("310"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_kor")), QStringLiteral("290"));
    App::Shutdown();
    testenv::removePreferences();
}

TEST(PointerButtonsSeam, TheOverrideDecidesAndTheRealStateHasNoButtonDown)
{
    platform::PointerButtons::setOverride(1);
    EXPECT_TRUE(platform::PointerButtons::anyDown());
    platform::PointerButtons::setOverride(0);
    EXPECT_FALSE(platform::PointerButtons::anyDown());
    platform::PointerButtons::setOverride(-1);
    EXPECT_FALSE(platform::PointerButtons::anyDown());
}

} // namespace
