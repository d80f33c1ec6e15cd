// What the menus show while an image window is in front: its commands, check marks, enabled states,
// the resolution submenu's extra item, the changing captions and the Window menu's entries.
#include "window/WindowTestSupport.h"

#include "platform/shell/MenuBarView.h"
#include "services/WindowMenuItem.h"

#include <QAction>
#include <QMenu>

#include <ostream>

using namespace wintest;

namespace {

const int kFixed[] = {132, 150, 170, 200, 240, 264, 270, 300, 326, 360, 600, 800, 1000, 1200};

class MenuEnabling : public WindowTest {
protected:
    static void prepare() { platform::MenuDispatcher::instance().prepare(); }

    static QStringList checkedResolutions()
    {
        QStringList out;
        for (const int ppi : kFixed) {
            if (MainMenuBar::instance()->Item(QStringLiteral("MenuResoluutio%1ppi").arg(ppi))->checked())
                out << QString::number(ppi);
        }
        return out;
    }
};

TEST_F(MenuEnabling, RegistersTheWindowsCommandsAndNoOthers)
{
    KuvaIkkuna* w = openWindow();
    const char* handled[] = {"kMenuTyokalutkMenuPyoritaOikealle", "kMenuTyokalutkMenuPyoritaVasemmalle",
                             "kMenuTyokalutkMenuPystypeilikuva", "kMenuTyokalutkMenuVaakapeilikuva",
                             "kMenuArkistokMenuTallennaNimella", "kMenuNaytaIn", "kMenuNaytacm", "kMenuNaytappi",
                             "kMenuNaytapx", "kMenuNaytapt", "MenuResoluutio150ppi", "MenuResoluutio170ppi",
                             "MenuResoluutio1000ppi", "MenuResoluutio1200ppi", "MenuResoluutio200ppi",
                             "MenuResoluutio240ppi", "MenuResoluutio270ppi", "MenuResoluutio300ppi",
                             "MenuResoluutio360ppi", "MenuResoluutio600ppi", "MenuResoluutio800ppi", "MenuResoluutioMuu",
                             "kMenuNaytaKokonaytto", "kMenuTyokalutkMenuPoistaValinta", "MenuResoluutio132ppi",
                             "MenuResoluutio264ppi", "MenuResoluutio326ppi", "kMenuArkistokMenuSulje",
                             "MenuTyokalutSuurennuslasi", "kMenuTyokalutInfo", "ArkistoMenuPalajastaFinderissa",
                             "MenuNaytaUsemask", "WindowMenuPienenna", "WindowMenuZoomaa"};
    EXPECT_EQ(std::size(handled), 34u);
    for (const char* name : handled)
        EXPECT_TRUE(platform::MenuDispatcher::instance().hasWindowHandler(w, QLatin1String(name))) << name;
    for (const char* name : {"MenuFileTallenna", "kMenuArkistokMenuUusi", "kMenuArkistokMenuAvaa",
                             "MenuApplicationTietojaOhjelmasta", "WindowMenuTuoKaikkiEteen", "MenuResoluutioYlimaarainen",
                             "EditCopy"})
        EXPECT_FALSE(platform::MenuDispatcher::instance().hasWindowHandler(w, QLatin1String(name))) << name;

    // Every handler reports the command as handled, also with nothing to act on.
    for (const char* name : {"kMenuTyokalutkMenuPyoritaOikealle", "kMenuTyokalutkMenuPoistaValinta",
                             "MenuTyokalutSuurennuslasi", "kMenuTyokalutInfo", "ArkistoMenuPalajastaFinderissa"})
        EXPECT_TRUE(platform::MenuDispatcher::instance().choose(QLatin1String(name))) << name;
}

TEST_F(MenuEnabling, DefaultResolutionChecksOnlyItsItem)
{
    openWindow();
    prepare();
    EXPECT_EQ(checkedResolutions(), QStringList{QStringLiteral("300")});
    EXPECT_FALSE(item("MenuResoluutioYlimaarainen")->visible());
    EXPECT_FALSE(item("MenuPPISeparator")->visible());
}

TEST_F(MenuEnabling, ExtraItemShowsAValueWithoutAnItemOfItsOwn)
{
    KuvaIkkuna* w = openWindow();
    struct Case {
        double ppi;
        const char* text;
    };
    for (const Case& c : {Case{250.5, "250.5 ppi"}, Case{100, "100 ppi"}, Case{0, "0 ppi"}, Case{-3, "-3 ppi"},
                          Case{72.25, "72.25 ppi"}}) {
        w->KuvaMittaKangas1->document()->setResolution(c.ppi);
        prepare();
        platform::MenuItem* extra = item("MenuResoluutioYlimaarainen");
        EXPECT_EQ(s(extra->text()), c.text);
        EXPECT_TRUE(extra->checked());
        EXPECT_TRUE(extra->visible());
        EXPECT_TRUE(extra->enabled());
        EXPECT_TRUE(item("MenuPPISeparator")->visible());
        EXPECT_TRUE(checkedResolutions().isEmpty());
    }
    // The next fixed value hides both again.
    for (const int ppi : {132, 264, 326, 1200}) {
        w->KuvaMittaKangas1->document()->setResolution(ppi);
        prepare();
        EXPECT_EQ(checkedResolutions(), QStringList{QString::number(ppi)});
        EXPECT_FALSE(item("MenuResoluutioYlimaarainen")->visible());
        EXPECT_FALSE(item("MenuPPISeparator")->visible());
    }
}

TEST_F(MenuEnabling, UnitAndMaskChecksFollowTheFrontWindow)
{
    KuvaIkkuna* a = openWindow();
    a->KuvaMittaKangas1->Nayta_in = true;
    a->KuvaMittaKangas1->Nayta_pt = true;
    KuvaIkkuna* b = openWindow();
    b->KuvaMittaKangas1->Nayta_cm = true;
    b->KuvaMittaKangas1->Nayta_px = true;
    b->KuvaMittaKangas1->Nayta_ppi = true;
    b->KuvaMittaKangas1->KaytaMaskia = true;

    b->showAndRaise();
    prepare();
    EXPECT_FALSE(item("kMenuNaytaIn")->checked());
    EXPECT_TRUE(item("kMenuNaytacm")->checked());
    EXPECT_TRUE(item("kMenuNaytapx")->checked());
    EXPECT_TRUE(item("kMenuNaytappi")->checked());
    EXPECT_FALSE(item("kMenuNaytapt")->checked());
    EXPECT_TRUE(item("MenuNaytaUsemask")->checked());

    a->showAndRaise();
    prepare();
    EXPECT_TRUE(item("kMenuNaytaIn")->checked());
    EXPECT_FALSE(item("kMenuNaytacm")->checked());
    EXPECT_FALSE(item("kMenuNaytapx")->checked());
    EXPECT_FALSE(item("kMenuNaytappi")->checked());
    EXPECT_TRUE(item("kMenuNaytapt")->checked());
    EXPECT_FALSE(item("MenuNaytaUsemask")->checked());

    // The marks show in the other window's own menu bar too: the bar is shared.
    auto* view = qobject_cast<platform::MenuBarView*>(b->menuWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actionFor(item("kMenuNaytaIn"))->isChecked());
}

struct CropCase {
    int xalas, yalas, xylos, yylos;
    bool savable;
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << "crop " << c.xalas << "," << c.yalas << " - " << c.xylos << "," << c.yylos;
}

class SaveSelectionEnabling : public MenuEnabling, public ::testing::WithParamInterface<CropCase> {};

TEST_P(SaveSelectionEnabling, EnabledOnlyForASavableCrop)
{
    const CropCase& p = GetParam();
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1;
    c->document()->setPicture(cornerPicture(40, 30));
    c->Xalas = p.xalas;
    c->Yalas = p.yalas;
    c->Xylos = p.xylos;
    c->Yylos = p.yylos;
    prepare();
    EXPECT_EQ(item("kMenuArkistokMenuTallennaNimella")->enabled(), p.savable);
    EXPECT_FALSE(item("MenuFileTallenna")->enabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveSelectionEnabling,
                         ::testing::Values(CropCase{0, 0, 0, 0, false},       // no crop
                                           CropCase{0, 10, 100, 100, false},  // on the left edge
                                           CropCase{10, 0, 100, 100, false},  // on the top edge
                                           CropCase{10, 10, 10, 100, false},  // zero width
                                           CropCase{10, 10, 100, 10, false},  // zero height
                                           CropCase{100, 10, 10, 100, false}, // corners the wrong way
                                           CropCase{1, 1, 2, 2, true}, CropCase{10, 20, 300, 200, true}));

TEST_F(MenuEnabling, FullScreenCaptionFollowsTheState)
{
    KuvaIkkuna* w = openWindow();
    prepare();
    EXPECT_EQ(s(item("kMenuNaytaKokonaytto")->text()), "Enter Full Screen");
    w->setFullScreenMode(true);
    ASSERT_TRUE(waitUntil([w] { return w->isFullScreenMode(); }));
    prepare();
    EXPECT_EQ(s(item("kMenuNaytaKokonaytto")->text()), "Exit Full Screen");
    w->setFullScreenMode(false);
    ASSERT_TRUE(waitUntil([w] { return !w->isFullScreenMode(); }));
    prepare();
    EXPECT_EQ(s(item("kMenuNaytaKokonaytto")->text()), "Enter Full Screen");
}

TEST_F(MenuEnabling, MagnifierCaptionOffersTheDefaultPlaceWhileShiftIsHeld)
{
    openWindow();
    platform::Keyboard::setShiftOverride(1);
    prepare();
    EXPECT_EQ(s(item("MenuTyokalutSuurennuslasi")->text()), "Show Magnifier (Reset to default)");
    platform::Keyboard::setShiftOverride(0);
    prepare();
    EXPECT_EQ(s(item("MenuTyokalutSuurennuslasi")->text()), "Show Magnifier");
}

TEST_F(MenuEnabling, WindowMenuHasOneEntryPerWindowCheckedByTitle)
{
    EXPECT_TRUE(windowEntries().isEmpty());
    KuvaIkkuna* a = openWindow();
    ASSERT_EQ(windowEntries().size(), 1);
    EXPECT_EQ(windowEntries().at(0), a->winMenu);
    EXPECT_EQ(s(a->winMenu->text()), "PIcture");
    KuvaIkkuna* b = openWindow();
    KuvaIkkuna* c = openWindow();
    ASSERT_EQ(windowEntries().size(), 3);
    EXPECT_EQ(windowEntries().at(1), b->winMenu);
    EXPECT_EQ(windowEntries().at(2), c->winMenu);

    b->setWindowTitle(QStringLiteral("beta.jpg"));
    b->winMenu->setText(QStringLiteral("beta.jpg"));
    c->setWindowTitle(QStringLiteral("gamma.tif"));
    c->winMenu->setText(QStringLiteral("gamma.tif"));

    b->showAndRaise();
    prepare();
    EXPECT_FALSE(a->winMenu->checked());
    EXPECT_TRUE(b->winMenu->checked());
    EXPECT_FALSE(c->winMenu->checked());

    c->showAndRaise();
    prepare();
    EXPECT_FALSE(b->winMenu->checked());
    EXPECT_TRUE(c->winMenu->checked());

    // Two windows with the same title are both checked, whichever is in front.
    c->setWindowTitle(QStringLiteral("beta.jpg"));
    c->winMenu->setText(QStringLiteral("beta.jpg"));
    prepare();
    EXPECT_TRUE(b->winMenu->checked());
    EXPECT_TRUE(c->winMenu->checked());
    EXPECT_FALSE(a->winMenu->checked());

    // Choosing an entry brings its window to the front.
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(a->winMenu));
    EXPECT_EQ(platform::WindowList::instance().at(0), a);

    // Closing a window takes out its own entry and keeps the others in order.
    b->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windowEntries().size(), 2);
    EXPECT_EQ(windowEntries().at(0), a->winMenu);
    EXPECT_EQ(windowEntries().at(1), c->winMenu);
    a->close();
    c->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowEntries().isEmpty());
    EXPECT_EQ(MainMenuBar::instance()->child(QStringLiteral("WindowMenu"))->count(), 5);
}

TEST_F(MenuEnabling, OpeningTheViewMenuRunsTheEnablingPass)
{
    KuvaIkkuna* w = openWindow();
    w->KuvaMittaKangas1->document()->setResolution(250.5);
    auto* view = qobject_cast<platform::MenuBarView*>(w->menuWidget());
    ASSERT_NE(view, nullptr);
    QMenu* menu = view->menuFor(MainMenuBar::instance()->child(QStringLiteral("kMenuNaytaMenu")));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QAction* extra = view->actionFor(item("MenuResoluutioYlimaarainen"));
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isVisible());
    EXPECT_TRUE(extra->isChecked());
    EXPECT_EQ(s(extra->text()), "250.5 ppi");
}

} // namespace
