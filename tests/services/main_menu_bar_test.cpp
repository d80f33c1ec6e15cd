// The shared menu bar: its tree, captions, shortcuts and kinds, one model shown by every window, and
// the Window menu's entries.
#include "app/App.h"
#include "platform/shell/MenuBarView.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/WindowList.h"
#include "services/MainMenuBar.h"
#include "services/WindowMenuItem.h"
#include "support/TestEnvironment.h"
#include "window/KuvaIkkuna.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSet>

#include <gtest/gtest.h>

#include <set>

using platform::MenuItem;

namespace {

// One expected child item: its name, its caption, its shortcut in the bar's "Cmd+" notation, and
// its kind.
struct Expected {
    const char* name;
    const char* caption;
    const char* shortcut;
    MenuItem::Kind kind;
};

// Short aliases for the two commonest kinds keep the expectation tables readable.
constexpr auto P = MenuItem::Kind::Plain;
constexpr auto S = MenuItem::Kind::Separator;

// Asserts the child count first, so a missing or extra item fails before any per-index comparison.
// Then it checks each child in order and requires every item to be auto-enabled and visible. The
// ASSERTs here return only from this helper, not from the calling test.
void expectChildren(const MenuItem* menu, const std::vector<Expected>& expected)
{
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count(), static_cast<int>(expected.size())) << menu->name().toStdString();
    for (int i = 0; i < menu->count(); ++i) {
        const MenuItem* item = menu->item(i);
        const Expected& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(item->name(), QString::fromLatin1(e.name));
        EXPECT_EQ(item->text(), QString::fromUtf8(e.caption)) << e.name;
        EXPECT_EQ(item->shortcut(), QString::fromLatin1(e.shortcut)) << e.name;
        EXPECT_EQ(item->kind(), e.kind) << e.name;
        EXPECT_TRUE(item->autoEnabled()) << e.name;
        EXPECT_TRUE(item->visible()) << e.name;
    }
}

TEST(MainMenuBar, HasEveryItemInOrderWithCaptionShortcutAndKind)
{
    MainMenuBar* bar = MainMenuBar::instance();
    // Two calls return the same pointer: one bar instance is shared by the process.
    EXPECT_EQ(bar, MainMenuBar::instance());
    QStringList tops;
    // Each top menu is recorded as "name=caption", so order, names and English captions are
    // checked in one comparison.
    for (const MenuItem* top : bar->children()) tops << top->name() + QLatin1Char('=') + top->text();
    EXPECT_EQ(tops, (QStringList{"FileMenu=File", "EditMenu=Edit", "kMenuNaytaMenu=View", "kMenuTyokalutMenu=Tools",
                                 "WindowMenu=Window", "kMenuOhjeMenu=Help"}));

    // Separators have the caption "-" and no shortcut. Quit carries Kind::Quit, and About, though
    // placed under Edit, carries Kind::ApplicationMenu.
    expectChildren(bar->Item(MenuName::FileMenu), {
        {"kMenuArkistokMenuUusi", "New", "Cmd+N", P}, {"kMenuArkistokMenuAvaa", "Open", "Cmd+O", P},
        {"kMenuArkistokMenuSulje", "Close", "Cmd+W", P}, {"UntitledSeparator", "-", "", S},
        {"ArkistoMenuPalajastaFinderissa", "Reveal in Finder", "", P}, {"UntitledSeparator8", "-", "", S},
        {"MenuFileTallenna", "Save", "", P}, {"kMenuArkistokMenuTallennaNimella", "Save Selection As...", "Cmd+S", P},
        {"FileQuit", "Quit", "Cmd+Q", MenuItem::Kind::Quit}});
    expectChildren(bar->Item(MenuName::EditMenu), {
        {"EditUndo", "Undo", "Cmd+Z", P}, {"EditSeparator1", "-", "", S}, {"EditCut", "Cut", "Cmd+X", P},
        {"EditCopy", "Copy", "Cmd+C", P}, {"EditPaste", "Paste", "Cmd+V", P}, {"EditClear", "Delete", "", P},
        {"EditSeparator2", "-", "", S}, {"EditSelectAll", "Select All", "Cmd+A", P},
        {"MenuApplicationTietojaOhjelmasta", "About Pikselora", "", MenuItem::Kind::ApplicationMenu}});
    expectChildren(bar->Item(MenuName::kMenuNaytaMenu), {
        {"kMenuNaytakMenuResoluutio", "Image Resolution", "", P}, {"UntitledSeparator1", "-", "", S},
        {"kMenuNaytaIn", "in", "", P}, {"kMenuNaytacm", "cm", "", P}, {"kMenuNaytapx", "px", "", P},
        {"kMenuNaytappi", "ppi", "", P}, {"kMenuNaytapt", "pt", "", P}, {"UntitledSeparator9", "-", "", S},
        {"MenuNaytaUsemask", "Use mask", "", P}, {"UntitledSeparator3", "-", "", S},
        {"kMenuNaytaKokonaytto", "Enter Full Screen", "Cmd+Control+F", P}});
    // The resolution submenu is 14 ppi entries built from two parallel arrays, followed by a
    // separator, "Other...", another separator and Ylimaarainen.
    std::vector<Expected> resolutions;
    static const char* names[] = {"MenuResoluutio132ppi", "MenuResoluutio150ppi", "MenuResoluutio170ppi", "MenuResoluutio200ppi",
                                  "MenuResoluutio240ppi", "MenuResoluutio264ppi", "MenuResoluutio270ppi", "MenuResoluutio300ppi",
                                  "MenuResoluutio326ppi", "MenuResoluutio360ppi", "MenuResoluutio600ppi", "MenuResoluutio800ppi",
                                  "MenuResoluutio1000ppi", "MenuResoluutio1200ppi"};
    static const char* captions[] = {"132 ppi", "150 ppi", "170 ppi", "200 ppi", "240 ppi", "264 ppi", "270 ppi",
                                     "300 ppi", "326 ppi", "360 ppi", "600 ppi", "800 ppi", "1000 ppi", "1200 ppi"};
    // 14 is the length of both arrays, which must stay the same size and in the same order.
    for (int i = 0; i < 14; ++i) resolutions.push_back({names[i], captions[i], "", P});
    resolutions.push_back({"UntitledSeparator2", "-", "", S});
    resolutions.push_back({"MenuResoluutioMuu", "Other...", "", P});
    resolutions.push_back({"MenuPPISeparator", "-", "", S});
    resolutions.push_back({"MenuResoluutioYlimaarainen", "Ylimaarainen", "", P});
    expectChildren(bar->Item(MenuName::kMenuNaytakMenuResoluutio), resolutions);
    expectChildren(bar->Item(MenuName::kMenuTyokalutMenu), {
        {"kMenuTyokalutkMenuPyoritaOikealle", "Rotate Right", "Cmd+R", P},
        {"kMenuTyokalutkMenuPyoritaVasemmalle", "Rotate Left", "Cmd+L", P},
        {"kMenuTyokalutkMenuPystypeilikuva", "Flip Vertical", "", P},
        {"kMenuTyokalutkMenuVaakapeilikuva", "Flip Horizontal", "", P}, {"UntitledSeparator4", "-", "", S},
        {"MenuTyokalutSuurennuslasi", "Show Magnifier", "Cmd+<", P}, {"kMenuTyokalutInfo", "Info", "Cmd+i", P},
        {"UntitledSeparator7", "-", "", S}, {"kMenuTyokalutkMenuPoistaValinta", "Deselect", "Cmd+D", P}});
    // The Help menu holds no items.
    EXPECT_EQ(bar->Item(MenuName::kMenuOhjeMenu)->count(), 0);
    // The first five Window menu items are fixed and the rest are per-window entries, which is
    // where entries() starts counting. Subtracting those entries leaves the 67 named items counted
    // below.
    EXPECT_EQ(bar->allItems().size() - (bar->Item(MenuName::WindowMenu)->count() - 5), 67);
}

// Every constant of the enumeration names one item of the bar, whose name is the constant's own.
TEST(MainMenuBar, EveryNameConstantHasItsOwnItem)
{
    MainMenuBar* bar = MainMenuBar::instance();
    QSet<const MenuItem*> seen;
    // Walks every MenuName value from 0 to kMenuNameCount - 1. Each must reach an item whose name
    // is the constant's text and whose id is the value, and find(id) must return that same item.
    for (int i = 0; i < kMenuNameCount; ++i) {
        const auto name = static_cast<MenuName>(i);
        const MenuItem* item = bar->Item(name);
        ASSERT_NE(item, nullptr) << menuNameText(name);
        EXPECT_EQ(item->name(), QLatin1String(menuNameText(name)));
        EXPECT_EQ(item->id(), i);
        EXPECT_EQ(bar->find(i), item);
        seen.insert(item);
    }
    EXPECT_EQ(kMenuNameCount, 67);
    // 67 distinct items for 67 constants means no two constants share one item.
    EXPECT_EQ(seen.size(), 67);
    // Any item that is not a WindowMenuItem must be one of the named ones, so the per-window
    // entries are the only unnamed items.
    for (const MenuItem* item : bar->allItems()) {
        if (!qobject_cast<const WindowMenuItem*>(item)) {
            EXPECT_TRUE(seen.contains(item)) << item->name().toStdString();
        }
    }
}

TEST(MainMenuBar, ShortcutTextsMapToLinuxKeys)
{
    using V = platform::MenuBarView;
    // Cmd maps to Ctrl, a lowercase "i" maps to Key_I and "<" to Key_Less. Cmd+Control+F becomes
    // the single key F11, and an empty text gives an empty sequence.
    EXPECT_EQ(V::keySequenceFor("Cmd+N"), QKeySequence(Qt::CTRL + Qt::Key_N));
    EXPECT_EQ(V::keySequenceFor("Cmd+i"), QKeySequence(Qt::CTRL + Qt::Key_I));
    EXPECT_EQ(V::keySequenceFor("Cmd+<"), QKeySequence(Qt::CTRL + Qt::Key_Less));
    EXPECT_EQ(V::keySequenceFor("Cmd+Control+F"), QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(V::keySequenceFor("").isEmpty());
}

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences are removed before Startup, so each test starts from defaults with the one
        // image window that Startup opens.
        testenv::removePreferences();
        App::Startup();
    }
    void TearDown() override { App::Shutdown(); }
    // Captions of the Window menu from index 5 on, which are the per-window entries only.
    static QStringList entries()
    {
        QStringList out;
        const MenuItem* menu = MainMenuBar::instance()->Item(MenuName::WindowMenu);
        for (int i = 5; i < menu->count(); ++i) out << menu->item(i)->text();
        return out;
    }
};

TEST_F(WindowMenuTest, NewAddsAnEntryPerWindowAndClosingTakesItsOwnOut)
{
    // After Startup there is one window, titled with the default "PIcture".
    EXPECT_EQ(entries(), QStringList{"PIcture"});
    QWidget* first = platform::WindowList::instance().at(0);
    // choose returns true for a handled command; New opens a second window.
    ASSERT_TRUE(platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuUusi));
    ASSERT_EQ(platform::WindowList::instance().count(), 2);
    EXPECT_EQ(entries(), (QStringList{"PIcture", "PIcture"}));
    // The test does not assume WindowList's order: the new window is whichever one is not the
    // first.
    QWidget* other = platform::WindowList::instance().at(0) == first ? platform::WindowList::instance().at(1)
                                                                      : platform::WindowList::instance().at(0);
    auto* second = qobject_cast<KuvaIkkuna*>(other);
    ASSERT_NE(second, nullptr);
    // A window opened by New has no target file.
    EXPECT_TRUE(second->KohdeTiedosto().isEmpty());
    const MenuItem* menu = MainMenuBar::instance()->Item(MenuName::WindowMenu);
    // Index 6 holds the second window's entry, after the first one at index 5, so entries follow
    // the order in which windows opened.
    auto* secondEntry = qobject_cast<WindowMenuItem*>(menu->item(6));
    ASSERT_NE(secondEntry, nullptr);
    EXPECT_EQ(secondEntry->mWindow(), second);
    // Closing the second window removes only its own entry; the remaining entry at index 5 still
    // points at the first window.
    second->close();
    EXPECT_EQ(entries(), QStringList{"PIcture"});
    auto* firstEntry = qobject_cast<WindowMenuItem*>(menu->item(5));
    ASSERT_NE(firstEntry, nullptr);
    EXPECT_EQ(firstEntry->mWindow(), first);
}

// Walks the bar with the application running and an image window in front: every command has an
// action in the window's bar and is served by the window, by the application, by the focused text
// control (Edit) or by the quit sequence; only the two items that the design leaves without a
// command have none.
TEST_F(WindowMenuTest, EveryCommandHasItsHandlerOrIsAnEditOrQuitItem)
{
    auto* window = qobject_cast<KuvaIkkuna*>(platform::WindowList::instance().at(0));
    ASSERT_NE(window, nullptr);
    // The four commands that the application serves rather than the window.
    const std::set<MenuName> application{MenuName::kMenuArkistokMenuUusi, MenuName::kMenuArkistokMenuAvaa,
                                     MenuName::MenuApplicationTietojaOhjelmasta, MenuName::WindowMenuTuoKaikkiEteen};
    // The only command expected to have no handler at all. kMenuOhjeMenu is treated below as a
    // submenu even though it is empty.
    const std::set<MenuName> none{MenuName::MenuResoluutioYlimaarainen};
    auto& dispatcher = platform::MenuDispatcher::instance();
    int byWindow = 0;
    int commands = 0;
    for (int i = 0; i < kMenuNameCount; ++i) {
        const auto name = static_cast<MenuName>(i);
        const MenuItem* item = MainMenuBar::instance()->Item(name);
        const char* text = menuNameText(name);
        // Every named item, separators included, must have a QAction in the window's own bar.
        QAction* action = window->menuAction(name);
        ASSERT_NE(action, nullptr) << text;
        if (item->isSeparator()) {
            EXPECT_TRUE(action->isSeparator()) << text;
            continue;
        }
        // Items with children, and the empty Help menu, are submenus: their action must carry a
        // QMenu, and they are not counted as commands.
        if (item->count() > 0 || name == MenuName::kMenuOhjeMenu) {
            EXPECT_NE(action->menu(), nullptr) << text;
            continue;
        }
        ++commands;
        // Each command must have exactly one way of being served: window handler, application
        // handler, edit command or quit kind.
        const bool windowHandles = window->hasMenuHandler(name);
        const bool applicationHandles = dispatcher.hasApplicationHandler(name);
        const bool edit = item->editCommand() != MenuItem::EditCommand::None;
        const bool quit = item->kind() == MenuItem::Kind::Quit;
        byWindow += windowHandles ? 1 : 0;
        EXPECT_EQ(applicationHandles, (application.count(name) > 0)) << text;
        // No command is served by both the window and the application.
        EXPECT_FALSE(windowHandles && applicationHandles) << text;
        // An item is an edit command exactly when its constant's text starts with "Edit". The Edit
        // separators and EditMenu were already skipped above, which leaves the six Edit commands.
        EXPECT_EQ(edit, QString::fromLatin1(text).startsWith(QLatin1String("Edit"))) << text;
        // A command outside the none set must have some server, and the one in it must have none.
        EXPECT_EQ(windowHandles || applicationHandles || edit || quit, (none.count(name) == 0)) << text;
    }
    EXPECT_EQ(byWindow, 35);
    // The total of 47 commands traced: 35 served by the window, 4 by the application, 6 edit
    // commands, 1 quit and 1 with no command.
    EXPECT_EQ(commands, 35 + 4 + 6 + 1 + 1);
}

TEST_F(WindowMenuTest, EveryWindowShowsTheOneModelSoACheckMarkShowsEverywhere)
{
    platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuUusi);
    const QList<QWidget*> windows = platform::WindowList::instance().windows();
    ASSERT_EQ(windows.size(), 2);
    // Checking the shared model item must show as a check in every window's MenuBarView action,
    // because all views present the one model.
    MenuItem* item = MainMenuBar::instance()->Item(MenuName::kMenuNaytapx);
    item->setChecked(true);
    for (QWidget* w : windows) {
        auto* view = w->findChild<platform::MenuBarView*>();
        ASSERT_NE(view, nullptr);
        QAction* action = view->actionFor(item);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(action->text(), QStringLiteral("px"));
    }
    // Unchecked again, since the item belongs to the bar that lives for the whole process.
    item->setChecked(false);
}

} // namespace
