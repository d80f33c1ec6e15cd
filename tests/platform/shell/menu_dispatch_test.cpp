// Command dispatch by item name, the enabling pass before menus and shortcuts, and the window list.
#include "platform/shell/MenuBarView.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/MenuItem.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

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
        file = new platform::MenuItem("FileMenu", "File");
        model.addMenu(file);
        open = new platform::MenuItem("Open", "Open");
        open->setShortcut("Cmd+O");
        file->addMenu(open);
        save = new platform::MenuItem("Save", "Save");
        save->setShortcut("Cmd+S");
        file->addMenu(save);
        orphan = new platform::MenuItem("Orphan", "Orphan");
        file->addMenu(orphan);
        copy = new platform::MenuItem("EditCopy", "Copy");
        file->addMenu(copy);
        platform::MenuDispatcher::instance().setModel(&model);
    }
    void TearDown() override
    {
        for (QWidget* w : platform::WindowList::instance().windows()) delete w;
        platform::MenuDispatcher::instance().setModel(nullptr);
    }
};

TEST_F(Fixture, FrontWindowHandlerComesBeforeTheApplicationsAndOnlyTheFrontOne)
{
    QStringList calls;
    platform::MenuDispatcher::instance().registerApplicationHandler("Open", [&] { calls << "app"; return true; });
    auto* back = new TestWindow();
    back->registerMenuHandler("Open", [&] { calls << "back"; return true; });
    auto* front = new TestWindow();
    front->registerMenuHandler("Save", [&] { calls << "front-save"; return true; });
    ASSERT_EQ(platform::WindowList::instance().at(0), front);

    EXPECT_TRUE(platform::MenuDispatcher::instance().choose("Open")); // the front window has none: the application's
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose("Save"));
    platform::WindowList::instance().bringToFront(back);
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose("Open"));
    EXPECT_FALSE(platform::MenuDispatcher::instance().choose("Save")); // disabled: no handler in front
    EXPECT_EQ(calls, (QStringList{"app", "front-save", "back"}));
    EXPECT_FALSE(orphan->enabled());
}

TEST_F(Fixture, EnablingPassRunsBeforeAShortcutAndADisabledItemNeverRuns)
{
    int saves = 0;
    int passes = 0;
    auto* window = new TestWindow();
    window->setSharedMenuBar(&model);
    window->registerMenuHandler("Save", [&] { ++saves; return true; });
    bool allowSave = false;
    window->onEnable = [&] {
        ++passes;
        save->setEnabled(allowSave);
    };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 20000));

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
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(view->actionFor(save)->isEnabled());
    EXPECT_EQ(view->actionFor(save)->text(), QStringLiteral("Save\tCtrl+S"));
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
    platform::MenuDispatcher::instance().prepare();
    EXPECT_TRUE(copy->enabled());
    field->deselect();
    platform::MenuDispatcher::instance().prepare();
    EXPECT_FALSE(copy->enabled());
}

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
