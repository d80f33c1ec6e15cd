// What the menus show while an image window is in front: its commands, check marks, enabled states,
// the resolution submenu's extra item, the changing captions and the Window menu's entries.
#include "window/WindowTestSupport.h"

#include "platform/shell/MenuBarView.h"
#include "services/WindowMenuItem.h"
#include "support/CaseNames.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <ostream>

using namespace wintest;

namespace {

// Adds two helpers to WindowTest. prepare runs the enabling pass, which writes check marks,
// visibility, captions and enabled states into the shared menu items. checkedResolutions reads
// those marks back. Each test changes a window or its document, calls prepare and only then reads
// an item.
class MenuEnabling : public WindowTest {
protected:
    static void prepare() { platform::MenuDispatcher::instance().prepare(); }

    // Walks kFixedResolutions in table order and collects the ppi of each item the main bar shows
    // checked. One checked item gives a one-entry list such as {"300"}, and a value with no item
    // of its own gives an empty list. The extra item is not in the table, so it never appears
    // here.
    static QStringList checkedResolutions()
    {
        QStringList out;
        for (const FixedResolution& fixed : kFixedResolutions) {
            if (MainMenuBar::instance()->Item(fixed.item)->checked()) out << QString::number(fixed.ppi);
        }
        return out;
    }
};

TEST_F(MenuEnabling, RegistersTheWindowsCommandsAndNoOthers)
{
    KuvaIkkuna* w = openWindow();
    // The commands an image window registers. The size check below catches an entry dropped from
    // or added to this array.
    const MenuName handled[] = {MenuName::kMenuTyokalutkMenuPyoritaOikealle, MenuName::kMenuTyokalutkMenuPyoritaVasemmalle,
                             MenuName::kMenuTyokalutkMenuPystypeilikuva, MenuName::kMenuTyokalutkMenuVaakapeilikuva,
                             MenuName::kMenuArkistokMenuTallennaNimella, MenuName::kMenuNaytaIn, MenuName::kMenuNaytacm, MenuName::kMenuNaytappi,
                             MenuName::kMenuNaytapx, MenuName::kMenuNaytapt, MenuName::MenuResoluutio150ppi, MenuName::MenuResoluutio170ppi,
                             MenuName::MenuResoluutio1000ppi, MenuName::MenuResoluutio1200ppi, MenuName::MenuResoluutio200ppi,
                             MenuName::MenuResoluutio240ppi, MenuName::MenuResoluutio270ppi, MenuName::MenuResoluutio300ppi,
                             MenuName::MenuResoluutio360ppi, MenuName::MenuResoluutio600ppi, MenuName::MenuResoluutio800ppi, MenuName::MenuResoluutioMuu,
                             MenuName::kMenuNaytaKokonaytto, MenuName::kMenuTyokalutkMenuPoistaValinta, MenuName::MenuResoluutio132ppi,
                             MenuName::MenuResoluutio264ppi, MenuName::MenuResoluutio326ppi, MenuName::kMenuArkistokMenuSulje,
                             MenuName::MenuTyokalutSuurennuslasi, MenuName::kMenuTyokalutInfo, MenuName::ArkistoMenuPalajastaFinderissa,
                             MenuName::MenuNaytaUsemask, MenuName::WindowMenuPienenna, MenuName::WindowMenuZoomaa,
                             MenuName::MenuFileTallenna};
    EXPECT_EQ(std::size(handled), 35u);
    for (const MenuName name : handled)
        EXPECT_TRUE(w->hasMenuHandler(name)) << nameOf(name);
    // Commands the window must leave to others, including the resolution submenu's extra item,
    // which has no handler of its own in the window.
    for (const MenuName name : {MenuName::kMenuArkistokMenuUusi, MenuName::kMenuArkistokMenuAvaa,
                             MenuName::MenuApplicationTietojaOhjelmasta, MenuName::WindowMenuTuoKaikkiEteen, MenuName::MenuResoluutioYlimaarainen,
                             MenuName::EditCopy})
        EXPECT_FALSE(w->hasMenuHandler(name)) << nameOf(name);

    // Every handler reports the command as handled, also with nothing to act on.
    for (const MenuName name : {MenuName::kMenuTyokalutkMenuPyoritaOikealle, MenuName::kMenuTyokalutkMenuPoistaValinta,
                             MenuName::MenuTyokalutSuurennuslasi, MenuName::kMenuTyokalutInfo, MenuName::ArkistoMenuPalajastaFinderissa})
        EXPECT_TRUE(platform::MenuDispatcher::instance().choose(name)) << nameOf(name);
}

// A new window's document is expected at 300 ppi, so the pass checks just that item and hides both
// the extra item and its separator.
TEST_F(MenuEnabling, DefaultResolutionChecksOnlyItsItem)
{
    openWindow();
    prepare();
    EXPECT_EQ(checkedResolutions(), QStringList{QStringLiteral("300")});
    EXPECT_FALSE(item(MenuName::MenuResoluutioYlimaarainen)->visible());
    EXPECT_FALSE(item(MenuName::MenuPPISeparator)->visible());
}

// The fourteen resolutions are one exclusive QActionGroup in each window's bar; the unit and mask
// toggles are checkable; each window's actions show the states that the front window's pass wrote.
TEST_F(MenuEnabling, ResolutionActionsAreOneExclusiveGroupAndTheTogglesAreCheckable)
{
    KuvaIkkuna* a = openWindow();
    KuvaIkkuna* b = openWindow();
    for (KuvaIkkuna* w : {a, b}) {
        QActionGroup* group = w->menuAction(MenuName::MenuResoluutio300ppi)->actionGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isExclusive());
        QList<QAction*> expected;
        for (const FixedResolution& fixed : kFixedResolutions) expected << w->menuAction(fixed.item);
        EXPECT_EQ(group->actions(), expected);
        for (const MenuName toggle : {MenuName::kMenuNaytaIn, MenuName::kMenuNaytacm, MenuName::kMenuNaytapx,
                                      MenuName::kMenuNaytappi, MenuName::kMenuNaytapt, MenuName::MenuNaytaUsemask}) {
            EXPECT_TRUE(w->menuAction(toggle)->isCheckable()) << nameOf(toggle);
            EXPECT_EQ(w->menuAction(toggle)->actionGroup(), nullptr) << nameOf(toggle);
        }
        EXPECT_EQ(w->menuAction(MenuName::MenuResoluutioYlimaarainen)->actionGroup(), nullptr);
    }
    // Each window has its own QAction objects, so the matching states the loop below expects in a
    // and b come from the pass and not from a single shared action.
    EXPECT_NE(a->menuAction(MenuName::MenuResoluutio300ppi), b->menuAction(MenuName::MenuResoluutio300ppi));

    struct Case {
        double ppi;
        MenuName checked; // MenuResoluutioYlimaarainen for a value without an item of its own
    };
    // 250.5 has no fixed item, while 300 and 1200 do; the cases switch back and forth so each
    // state has to undo the one before it.
    for (const Case& c : {Case{300, MenuName::MenuResoluutio300ppi}, Case{250.5, MenuName::MenuResoluutioYlimaarainen},
                          Case{1200, MenuName::MenuResoluutio1200ppi}}) {
        b->KuvaMittaKangas1()->document()->setResolution(c.ppi);
        prepare();
        for (KuvaIkkuna* w : {a, b}) {
            QActionGroup* group = w->menuAction(MenuName::MenuResoluutio300ppi)->actionGroup();
            const bool extra = c.checked == MenuName::MenuResoluutioYlimaarainen;
            // For a value with its own item, the group's checked action is that item and the extra
            // action is unchecked and hidden. For 250.5 the group has no checked action, and only
            // the extra action, outside the group, is checked and visible.
            EXPECT_EQ(group->checkedAction(), extra ? nullptr : w->menuAction(c.checked)) << c.ppi;
            EXPECT_EQ(w->menuAction(MenuName::MenuResoluutioYlimaarainen)->isChecked(), extra) << c.ppi;
            EXPECT_EQ(w->menuAction(MenuName::MenuResoluutioYlimaarainen)->isVisible(), extra) << c.ppi;
        }
    }
}

// A shortcut goes through the window's action to the front window's own handler.
TEST_F(MenuEnabling, ShortcutsReachTheFrontWindowsHandler)
{
    // Ctrl+M minimizes only the front window. The back window stays normal, so the shortcut is not
    // delivered to every window carrying the same action. waitUntil covers the minimize taking
    // effect later.
    KuvaIkkuna* back = openWindow();
    KuvaIkkuna* front = openWindow();
    activate(front);
    QTest::keyClick(front, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([front] { return front->isMinimized(); }));
    EXPECT_FALSE(back->isMinimized());
}

TEST_F(MenuEnabling, ExtraItemShowsAValueWithoutAnItemOfItsOwn)
{
    KuvaIkkuna* w = openWindow();
    struct Case {
        double ppi;
        const char* text;
    };
    // The caption is the value as set followed by " ppi": fractions keep their digits (72.25),
    // whole numbers show none (100), and zero and negative values are shown as they are, not
    // refused.
    for (const Case& c : {Case{250.5, "250.5 ppi"}, Case{100, "100 ppi"}, Case{0, "0 ppi"}, Case{-3, "-3 ppi"},
                          Case{72.25, "72.25 ppi"}}) {
        w->KuvaMittaKangas1()->document()->setResolution(c.ppi);
        prepare();
        platform::MenuItem* extra = item(MenuName::MenuResoluutioYlimaarainen);
        EXPECT_EQ(s(extra->text()), c.text);
        EXPECT_TRUE(extra->checked());
        EXPECT_TRUE(extra->visible());
        EXPECT_TRUE(extra->enabled());
        // The separator is shown together with the extra item, and no fixed item stays checked
        // while the extra one is.
        EXPECT_TRUE(item(MenuName::MenuPPISeparator)->visible());
        EXPECT_TRUE(checkedResolutions().isEmpty());
    }
    // The next fixed value hides both again.
    for (const int ppi : {132, 264, 326, 1200}) {
        w->KuvaMittaKangas1()->document()->setResolution(ppi);
        prepare();
        EXPECT_EQ(checkedResolutions(), QStringList{QString::number(ppi)});
        EXPECT_FALSE(item(MenuName::MenuResoluutioYlimaarainen)->visible());
        EXPECT_FALSE(item(MenuName::MenuPPISeparator)->visible());
    }
}

// Each window keeps its own unit and mask flags on its canvas: b sets cm, px, ppi and mask, a sets
// in and pt. The pass copies the front window's flags into the shared items, so raising b and then
// a flips every mark.
TEST_F(MenuEnabling, UnitAndMaskChecksFollowTheFrontWindow)
{
    KuvaIkkuna* a = openWindow();
    a->KuvaMittaKangas1()->setNayta_in(true);
    a->KuvaMittaKangas1()->setNayta_pt(true);
    KuvaIkkuna* b = openWindow();
    b->KuvaMittaKangas1()->setNayta_cm(true);
    b->KuvaMittaKangas1()->setNayta_px(true);
    b->KuvaMittaKangas1()->setNayta_ppi(true);
    b->KuvaMittaKangas1()->setKaytaMaskia(true);

    // The pass reads whichever window is in front when it runs, so the raise must come before
    // prepare.
    b->showAndRaise();
    prepare();
    EXPECT_FALSE(item(MenuName::kMenuNaytaIn)->checked());
    EXPECT_TRUE(item(MenuName::kMenuNaytacm)->checked());
    EXPECT_TRUE(item(MenuName::kMenuNaytapx)->checked());
    EXPECT_TRUE(item(MenuName::kMenuNaytappi)->checked());
    EXPECT_FALSE(item(MenuName::kMenuNaytapt)->checked());
    EXPECT_TRUE(item(MenuName::MenuNaytaUsemask)->checked());

    a->showAndRaise();
    prepare();
    EXPECT_TRUE(item(MenuName::kMenuNaytaIn)->checked());
    EXPECT_FALSE(item(MenuName::kMenuNaytacm)->checked());
    EXPECT_FALSE(item(MenuName::kMenuNaytapx)->checked());
    EXPECT_FALSE(item(MenuName::kMenuNaytappi)->checked());
    EXPECT_TRUE(item(MenuName::kMenuNaytapt)->checked());
    EXPECT_FALSE(item(MenuName::MenuNaytaUsemask)->checked());

    // The marks show in the other window's own menu bar too: the bar is shared.
    auto* view = qobject_cast<platform::MenuBarView*>(b->menuWidget());
    ASSERT_NE(view, nullptr);
    // In is a's flag, yet b's bar, behind a, shows it checked.
    EXPECT_TRUE(view->actionFor(item(MenuName::kMenuNaytaIn))->isChecked());
}

// Crop corners in canvas points, (xalas, yalas) to (xylos, yylos). savable is the expected enabled
// state of Save As.
struct CropCase {
    int xalas, yalas, xylos, yylos;
    bool savable;
};

// gtest calls this PrintTo for a CropCase parameter, so a failing case prints as its corners.
void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << "crop " << c.xalas << "," << c.yalas << " - " << c.xylos << "," << c.yylos;
}

// Reuses MenuEnabling's helpers for each CropCase below.
class SaveSelectionEnabling : public MenuEnabling, public ::testing::WithParamInterface<CropCase> {};

TEST_P(SaveSelectionEnabling, EnabledOnlyForASavableCrop)
{
    const CropCase& p = GetParam();
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    // The 40 x 30 picture goes in before the crop is set, so the pass judges the crop against that
    // picture as drawn on the canvas.
    c->document()->setPicture(cornerPicture(40, 30));
    c->setCropCorners(p.xalas, p.yalas, p.xylos, p.yylos);
    prepare();
    EXPECT_EQ(item(MenuName::kMenuArkistokMenuTallennaNimella)->enabled(), p.savable);
    // Plain Save stays disabled whatever the crop; only Save As follows it.
    EXPECT_FALSE(item(MenuName::MenuFileTallenna)->enabled());
}

// Starts at 0 are allowed, but negative starts, zero width or height and reversed corners are not.
// A crop 1 point across, such as 1..2, is under one pixel of the enlarged picture and is refused
// even when its other side is long (1..200). 1..60 is enough.
INSTANTIATE_TEST_SUITE_P(Cases, SaveSelectionEnabling,
                         ::testing::Values(CropCase{0, 0, 0, 0, false},       // no crop
                                           CropCase{0, 10, 100, 100, true},   // from the left edge
                                           CropCase{10, 0, 100, 100, true},   // from the top edge
                                           CropCase{0, 0, 100, 100, true},    // from the top-left corner
                                           CropCase{-1, 10, 100, 100, false}, // left of the canvas
                                           CropCase{10, -1, 100, 100, false}, // above it
                                           CropCase{10, 10, 10, 100, false},  // zero width
                                           CropCase{10, 10, 100, 10, false},  // zero height
                                           CropCase{100, 10, 10, 100, false}, // corners the wrong way
                                           // Less than one picture pixel of the enlarged 40 x 30 picture.
                                           CropCase{1, 1, 2, 2, false}, CropCase{1, 1, 2, 200, false},
                                           CropCase{1, 1, 60, 60, true}, CropCase{10, 20, 300, 200, true}),
                         testenv::PrintedCaseName());

// The caption is rewritten from the window's current state on each pass, so prepare follows the
// wait for each switch, and the wait covers the change taking effect later.
TEST_F(MenuEnabling, FullScreenCaptionFollowsTheState)
{
    KuvaIkkuna* w = openWindow();
    prepare();
    EXPECT_EQ(s(item(MenuName::kMenuNaytaKokonaytto)->text()), "Enter Full Screen");
    w->setFullScreenMode(true);
    ASSERT_TRUE(waitUntil([w] { return w->isFullScreenMode(); }));
    prepare();
    EXPECT_EQ(s(item(MenuName::kMenuNaytaKokonaytto)->text()), "Exit Full Screen");
    w->setFullScreenMode(false);
    ASSERT_TRUE(waitUntil([w] { return !w->isFullScreenMode(); }));
    prepare();
    EXPECT_EQ(s(item(MenuName::kMenuNaytaKokonaytto)->text()), "Enter Full Screen");
}

TEST_F(MenuEnabling, MagnifierCaptionOffersTheDefaultPlaceWhileShiftIsHeld)
{
    openWindow();
    // With the override at 1 the pass sees Shift held. The caption comes from the override in
    // force when prepare runs, and it is set back to 0 so later tests see Shift up.
    platform::Keyboard::setShiftOverride(1);
    prepare();
    EXPECT_EQ(s(item(MenuName::MenuTyokalutSuurennuslasi)->text()), "Show Magnifier (Reset to default)");
    platform::Keyboard::setShiftOverride(0);
    prepare();
    EXPECT_EQ(s(item(MenuName::MenuTyokalutSuurennuslasi)->text()), "Show Magnifier");
}

// Entries follow opening order, and each one is the window's own winMenu item.
TEST_F(MenuEnabling, WindowMenuHasOneEntryPerWindowCheckedByTitle)
{
    EXPECT_TRUE(windowEntries().isEmpty());
    KuvaIkkuna* a = openWindow();
    ASSERT_EQ(windowEntries().size(), 1);
    EXPECT_EQ(windowEntries().at(0), a->winMenu());
    EXPECT_EQ(s(a->winMenu()->text()), "PIcture");
    KuvaIkkuna* b = openWindow();
    KuvaIkkuna* c = openWindow();
    ASSERT_EQ(windowEntries().size(), 3);
    EXPECT_EQ(windowEntries().at(1), b->winMenu());
    EXPECT_EQ(windowEntries().at(2), c->winMenu());

    // Title and entry text are set to the same string, since the marks are matched by title.
    b->setWindowTitle(QStringLiteral("beta.jpg"));
    b->winMenu()->setText(QStringLiteral("beta.jpg"));
    c->setWindowTitle(QStringLiteral("gamma.tif"));
    c->winMenu()->setText(QStringLiteral("gamma.tif"));

    // Only entries whose title equals the front window's are checked, so with distinct titles only
    // the front one is marked.
    b->showAndRaise();
    prepare();
    EXPECT_FALSE(a->winMenu()->checked());
    EXPECT_TRUE(b->winMenu()->checked());
    EXPECT_FALSE(c->winMenu()->checked());

    c->showAndRaise();
    prepare();
    EXPECT_FALSE(b->winMenu()->checked());
    EXPECT_TRUE(c->winMenu()->checked());

    // Two windows with the same title are both checked, whichever is in front.
    c->setWindowTitle(QStringLiteral("beta.jpg"));
    c->winMenu()->setText(QStringLiteral("beta.jpg"));
    prepare();
    EXPECT_TRUE(b->winMenu()->checked());
    EXPECT_TRUE(c->winMenu()->checked());
    EXPECT_FALSE(a->winMenu()->checked());

    // Choosing an entry brings its window to the front.
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(a->winMenu()));
    EXPECT_EQ(platform::WindowList::instance().at(0), a);

    // Closing a window takes out its own entry and keeps the others in order.
    b->close();
    // close only schedules deletion. Flushing the posted DeferredDelete events lets the entry go
    // before the list is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windowEntries().size(), 2);
    EXPECT_EQ(windowEntries().at(0), a->winMenu());
    EXPECT_EQ(windowEntries().at(1), c->winMenu());
    a->close();
    c->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowEntries().isEmpty());
    // With every window gone, the Window menu keeps 5 items of its own.
    EXPECT_EQ(MainMenuBar::instance()->Item(MenuName::WindowMenu)->count(), 5);
}

// aboutToShow is emitted directly, with no prepare call, so the extra action can only turn
// visible, checked and captioned for 250.5 if opening the View menu runs the pass itself.
TEST_F(MenuEnabling, OpeningTheViewMenuRunsTheEnablingPass)
{
    KuvaIkkuna* w = openWindow();
    w->KuvaMittaKangas1()->document()->setResolution(250.5);
    auto* view = qobject_cast<platform::MenuBarView*>(w->menuWidget());
    ASSERT_NE(view, nullptr);
    QMenu* menu = view->menuFor(MainMenuBar::instance()->Item(MenuName::kMenuNaytaMenu));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QAction* extra = view->actionFor(item(MenuName::MenuResoluutioYlimaarainen));
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_TRUE(extra->isChecked());
    EXPECT_EQ(s(extra->text()), "250.5 ppi");
}

} // namespace
