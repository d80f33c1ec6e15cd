// Command dispatch by item name, the enabling pass before menus and shortcuts, and the window list.
#include "platform/shell/MenuBarView.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/MenuItem.h"
#include "platform/shell/MenuModel.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The test model's item names, as an application names its own.
enum class TestItem { FileMenu, Open, Save, Orphan, EditCopy, Unit, Small, Large };

// Tests how menu commands are found and enabled. The Fixture builds a MenuModel with a File menu
// of four items, gives Open and Save shortcuts, marks one item as the Copy edit command, and
// installs the model on the MenuDispatcher singleton. TearDown deletes the windows left in
// WindowList and detaches the model. Commands reach handlers through choose(), key clicks and
// mouse clicks, and a front window's handler wins over the application's. Before a shortcut or a
// menu opens, the enabling pass runs each window's enableMenuItems. The last test checks
// WindowList ordering and its becameEmpty signal.
platform::MenuItem* makeItem(platform::MenuItem* parent, TestItem id, const char* name, const char* text)
{
    auto* item = new platform::MenuItem(QLatin1String(name), QLatin1String(text));
    item->setId(static_cast<int>(id));
    parent->addMenu(item);
    return item;
}

// onEnable lets each test decide what the enabling pass sets; when it is empty the pass changes
// nothing.
class TestWindow : public platform::Window {
public:
    std::function<void()> onEnable;
    void enableMenuItems() override
    {
        if (onEnable) onEnable();
    }
};

struct Fixture : ::testing::Test {
    platform::MenuModel model;
    platform::MenuItem* file = nullptr;
    platform::MenuItem* open = nullptr;
    platform::MenuItem* save = nullptr;
    platform::MenuItem* orphan = nullptr;
    platform::MenuItem* copy = nullptr;
    void SetUp() override
    {
        file = makeItem(&model, TestItem::FileMenu, "FileMenu", "File");
        open = makeItem(file, TestItem::Open, "Open", "Open");
        open->setShortcut("Cmd+O");
        save = makeItem(file, TestItem::Save, "Save", "Save");
        save->setShortcut("Cmd+S");
        orphan = makeItem(file, TestItem::Orphan, "Orphan", "Orphan");
        copy = makeItem(file, TestItem::EditCopy, "EditCopy", "Copy");
        copy->setEditCommand(platform::MenuItem::EditCommand::Copy);
        // The dispatcher is a singleton shared by all tests, so the model is set here and cleared
        // in TearDown.
        platform::MenuDispatcher::instance().setModel(&model);
    }
    void TearDown() override
    {
        // Windows are made with new and no parent, so each one the list still holds is deleted
        // here.
        for (QWidget* w : platform::WindowList::instance().windows()) delete w;
        platform::MenuDispatcher::instance().setModel(nullptr);
    }
};

TEST_F(Fixture, FrontWindowHandlerComesBeforeTheApplicationsAndOnlyTheFrontOne)
{
    QStringList calls;
    platform::MenuDispatcher::instance().registerApplicationHandler(TestItem::Open, [&] { calls << "app"; return true; });
    auto* back = new TestWindow();
    back->registerMenuHandler(TestItem::Open, [&] { calls << "back"; return true; });
    auto* front = new TestWindow();
    front->registerMenuHandler(TestItem::Save, [&] { calls << "front-save"; return true; });
    // The window made last is at the front of the list.
    ASSERT_EQ(platform::WindowList::instance().at(0), front);

    // In order, Open runs the application's handler, because the front window has no Open handler,
    // and Save runs the front window's. After back comes forward, Open runs back's handler rather
    // than the application's. Save then fails, because neither back nor the application handles
    // it. That gives the order app, front-save, back.
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(TestItem::Open)); // the front window has none: the application's
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(TestItem::Save));
    platform::WindowList::instance().bringToFront(back);
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(TestItem::Open));
    EXPECT_FALSE(platform::MenuDispatcher::instance().choose(TestItem::Save)); // disabled: no handler in front
    EXPECT_EQ(calls, (QStringList{"app", "front-save", "back"}));
    // No window and not the application registers Orphan, so it is disabled.
    EXPECT_FALSE(orphan->enabled());
}

TEST_F(Fixture, EnablingPassRunsBeforeAShortcutAndADisabledItemNeverRuns)
{
    int saves = 0;
    int passes = 0;
    auto* window = new TestWindow();
    window->setSharedMenuBar(&model);
    window->registerMenuHandler(TestItem::Save, [&] { ++saves; return true; });
    bool allowSave = false;
    window->onEnable = [&] {
        ++passes;
        save->setEnabled(allowSave);
    };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 20000));

    // The first Ctrl+S runs the pass, which disables Save, so the handler does not run. The second
    // Ctrl+S, with allowSave true, runs both.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(saves, 0);
    allowSave = true;
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(saves, 1);
    // The menu shows what the pass decided when it opens.
    auto* view = window->findChild<platform::MenuBarView*>();
    ASSERT_NE(view, nullptr);
    allowSave = false;
    QMenu* menu = view->menuFor(file);
    ASSERT_NE(menu, nullptr);
    // aboutToShow runs the pass again with allowSave now false, so the action is disabled when the
    // menu opens.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(view->actionFor(save)->isEnabled());
    // The menu shows the caption with the shortcut beside it.
    EXPECT_EQ(view->actionFor(save)->text(), QStringLiteral("Save"));
    EXPECT_EQ(view->actionFor(save)->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_S));
}

// Each window has its own action per item; the action carries the shortcut, which works while the
// window's bar is hidden too, and reaches the handler of the window in front.
TEST_F(Fixture, EachWindowHasItsOwnActionsWhoseShortcutsWorkWithTheBarHidden)
{
    QStringList calls;
    auto* back = new TestWindow();
    back->setSharedMenuBar(&model);
    back->registerMenuHandler(TestItem::Open, [&] { calls << "back"; return true; });
    auto* front = new TestWindow();
    front->setSharedMenuBar(&model);
    front->registerMenuHandler(TestItem::Open, [&] { calls << "front"; return true; });
    QAction* backOpen = back->menuAction(TestItem::Open);
    QAction* frontOpen = front->menuAction(TestItem::Open);
    ASSERT_NE(backOpen, nullptr);
    ASSERT_NE(frontOpen, nullptr);
    // Each window has its own QAction for the same item, and that action is added to the window
    // itself.
    EXPECT_NE(backOpen, frontOpen);
    EXPECT_TRUE(front->actions().contains(frontOpen));
    EXPECT_EQ(frontOpen->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_O));
    // A submenu item's action is the QMenu's own menuAction.
    EXPECT_EQ(front->menuAction(TestItem::FileMenu), front->menuBarView()->menuFor(file)->menuAction());

    front->show();
    front->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front));
    // Even with the bar hidden, Ctrl+O reaches only the front window's handler, although the
    // window behind also handles Open.
    front->menuWidget()->hide();
    QTest::keyClick(front, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList{"front"});
}

// Choosing from the open menu with the mouse runs the command once; the check mark that the menu
// shows next is the one the enabling pass writes, whatever Qt toggled on the way.
TEST_F(Fixture, ClickingACheckableItemRunsItsCommandAndTheMarkFollowsTheModel)
{
    // This item is added after SetUp and made checkable, so the window's action must be checkable
    // too.
    auto* unit = makeItem(file, TestItem::Unit, "Unit", "cm");
    unit->setCheckable(true);
    bool shown = false;
    int toggles = 0;
    auto* window = new TestWindow();
    window->setSharedMenuBar(&model);
    window->registerMenuHandler(TestItem::Unit, [&] { shown = !shown; ++toggles; return true; });
    window->onEnable = [&] { unit->setChecked(shown); };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenu* menu = window->menuBarView()->menuFor(file);
    QAction* action = window->menuAction(TestItem::Unit);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable());

    // The first click turns shown on and the second turns it off. Two toggles in total prove each
    // click runs the handler once.
    for (const bool expected : {true, false}) {
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
        EXPECT_EQ(shown, expected);
        // After the click the action shows the model's mark, whichever way Qt toggled it.
        EXPECT_EQ(action->isChecked(), unit->checked()); // the model's mark, not Qt's toggle
        // Opening the menu runs the pass, which copies shown into the model and then into the
        // action.
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(action->isChecked(), expected);
    }
    EXPECT_EQ(toggles, 2);
}

// Items of one exclusive group share a QActionGroup in each bar: at most one is checked, and none
// is when the model checks none.
TEST_F(Fixture, ExclusiveGroupShowsTheModelsChoiceInEveryBar)
{
    // Small and Large share exclusive group 1, so each bar puts their two actions in one exclusive
    // QActionGroup.
    auto* small = makeItem(file, TestItem::Small, "Small", "Small");
    auto* large = makeItem(file, TestItem::Large, "Large", "Large");
    for (platform::MenuItem* item : {small, large}) {
        item->setCheckable(true);
        item->setExclusiveGroup(1);
    }
    auto* a = new TestWindow();
    a->setSharedMenuBar(&model);
    auto* b = new TestWindow();
    b->setSharedMenuBar(&model);
    for (TestWindow* w : {a, b}) {
        QActionGroup* group = w->menuAction(TestItem::Small)->actionGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isExclusive());
        EXPECT_EQ(group->actions(), (QList<QAction*>{w->menuAction(TestItem::Small), w->menuAction(TestItem::Large)}));
        // An item without a group gets no QActionGroup.
        EXPECT_EQ(w->menuAction(TestItem::Open)->actionGroup(), nullptr);
    }
    struct Case {
        bool small, large;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        // Both items are cleared first, so each case starts with nothing checked. The last case
        // then checks that the bars can show neither item as checked.
        small->setChecked(false);
        large->setChecked(false);
        small->setChecked(c.small);
        large->setChecked(c.large);
        for (TestWindow* w : {a, b}) {
            EXPECT_EQ(w->menuAction(TestItem::Small)->isChecked(), c.small);
            EXPECT_EQ(w->menuAction(TestItem::Large)->isChecked(), c.large);
        }
    }
}

TEST_F(Fixture, EditItemsWorkOnTheFocusedTextField)
{
    auto* window = new TestWindow();
    auto* field = new QLineEdit(window);
    window->setCentralWidget(field);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 20000));
    field->setFocus();
    field->setText("300");
    field->selectAll();
    // prepare() runs the enabling pass directly. Copy is enabled while the focused field has a
    // selection, and disabled after deselect.
    platform::MenuDispatcher::instance().prepare();
    EXPECT_TRUE(copy->enabled());
    field->deselect();
    platform::MenuDispatcher::instance().prepare();
    EXPECT_FALSE(copy->enabled());
}

// The list puts the newest window first and keeps hidden windows. bringToFront moves a window to
// index 0, and closing removes it.
TEST(WindowListTest, CreationActivationAndClosingOrderTheList)
{
    auto& list = platform::WindowList::instance();
    auto* a = new platform::Window();
    auto* b = new platform::Window();
    EXPECT_EQ(list.at(0), b);
    EXPECT_EQ(list.at(1), a);
    b->hide();
    EXPECT_TRUE(list.contains(b)); // hidden windows stay
    list.bringToFront(a);
    EXPECT_EQ(list.at(0), a);
    int emptied = 0;
    auto connection = QObject::connect(&list, &platform::WindowList::becameEmpty, [&] { ++emptied; });
    {
        // While the QuitHold lives, emptying the list does not emit becameEmpty. It is emitted
        // once, when the hold leaves scope.
        platform::QuitHold hold;
        a->close();
        b->close();
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(emptied, 0);
    }
    EXPECT_EQ(emptied, 1);
    QObject::disconnect(connection);
    QApplication::processEvents();
}

} // namespace
