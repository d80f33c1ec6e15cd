#include "platform/shell/MenuBarView.h"

#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/MenuItem.h"
#include "platform/shell/MenuModel.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QShortcutEvent>

namespace platform {

namespace {
// Items of the application-menu kind (About) are shown in the last top-level menu (Help), where
// Linux desktops put them.
bool isApplicationItem(const MenuItem* item)
{
    return item->kind() == MenuItem::Kind::ApplicationMenu;
}

QString escapedCaption(const MenuItem* item)
{
    return QString(item->text()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

MenuBarView::MenuBarView(MenuModel* model, QWidget* parent) : QMenuBar(parent), model_(model)
{
    setNativeMenuBar(false);
    MenuDispatcher::instance().watchShortcutKeys();
    rebuild();
}

QKeySequence MenuBarView::keySequenceFor(const QString& shortcutText)
{
    return MenuItem::keySequenceFor(shortcutText);
}

QAction* MenuBarView::actionFor(const MenuItem* item) const
{
    return actions_.value(item).data();
}

QAction* MenuBarView::actionFor(int itemId) const
{
    return model_ ? actionFor(model_->find(itemId)) : nullptr;
}

QMenu* MenuBarView::menuFor(const MenuItem* item) const
{
    return menus_.value(item).data();
}

void MenuBarView::watch(MenuItem* item)
{
    connect(item, &MenuItem::stateChanged, this, &MenuBarView::syncItem, Qt::UniqueConnection);
    connect(item, &MenuItem::childrenChanged, this, &MenuBarView::refill, Qt::UniqueConnection);
}

void MenuBarView::rebuild()
{
    clear();
    // A submenu's action belongs to its menu and goes with it.
    for (auto it = itemOf_.begin(); it != itemOf_.end(); ++it) {
        if (!it.key()->menu()) it.key()->deleteLater();
    }
    for (auto& menu : menus_) {
        if (menu) menu->deleteLater();
    }
    actions_.clear();
    itemOf_.clear();
    menus_.clear();
    watch(model_);
    for (MenuItem* top : model_->children()) {
        watch(top);
        QMenu* menu = addMenu(escapedCaption(top));
        menus_.insert(top, menu);
        actions_.insert(top, menu->menuAction());
        itemOf_.insert(menu->menuAction(), top);
        connect(menu, &QMenu::aboutToShow, this, [] { MenuDispatcher::instance().prepare(); });
        fillMenu(menu, top);
        syncItem(top);
    }
}

// What a menu shows: its own items, and in the last top-level menu also the application-menu
// items of every menu.
QList<MenuItem*> MenuBarView::shownIn(MenuItem* menuItem) const
{
    QList<MenuItem*> out;
    for (MenuItem* child : menuItem->children()) {
        if (!isApplicationItem(child)) out << child;
    }
    if (menuItem->parentItem() == model_ && menuItem == model_->children().value(model_->count() - 1)) {
        for (MenuItem* other : model_->children()) {
            for (MenuItem* child : other->children()) {
                if (isApplicationItem(child)) out << child;
            }
        }
    }
    return out;
}

// Lays the menu's actions out again in the model's order, keeping the actions of items that stay
// (other code may hold them) and retiring those of items that left.
void MenuBarView::fillMenu(QMenu* menu, MenuItem* menuItem)
{
    const QList<MenuItem*> wanted = shownIn(menuItem);
    const QList<QAction*> old = menu->actions();
    for (QAction* a : old) menu->removeAction(a);
    for (QAction* a : old) {
        const MenuItem* item = itemOf_.value(a).data();
        if (!item || !wanted.contains(const_cast<MenuItem*>(item))) forget(a);
    }
    for (MenuItem* item : wanted) {
        watch(item);
        QAction* action = actionFor(item);
        if (!action) action = makeAction(item, menu);
        menu->addAction(action);
        syncItem(item);
    }
}

void MenuBarView::refill(MenuItem* menuItem)
{
    if (menuItem == model_) {
        rebuild();
        return;
    }
    QMenu* menu = menus_.value(menuItem);
    if (!menu) {
        rebuild(); // an item that has just become a submenu
        return;
    }
    fillMenu(menu, menuItem);
    // The last menu also shows this menu's application-menu items.
    MenuItem* last = model_->children().value(model_->count() - 1);
    if (last && last != menuItem && menuItem->parentItem() == model_) {
        if (QMenu* lastMenu = menus_.value(last)) fillMenu(lastMenu, last);
    }
}

// Actions are deleted later: the one being triggered may be among them.
void MenuBarView::forget(QAction* action)
{
    itemOf_.remove(action);
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (it.value() == action) it = actions_.erase(it);
        else ++it;
    }
    if (QMenu* sub = action->menu()) {
        for (auto it = menus_.begin(); it != menus_.end();) {
            if (it.value() == sub) it = menus_.erase(it);
            else ++it;
        }
        for (QAction* a : sub->actions()) forget(a);
        sub->deleteLater();
        return;
    }
    action->deleteLater();
}

QAction* MenuBarView::makeAction(MenuItem* item, QMenu* parentMenu)
{
    QAction* action = nullptr;
    if (item->isSeparator()) {
        action = new QAction(this);
        action->setSeparator(true);
    } else if (item->count() > 0) {
        auto* sub = new QMenu(escapedCaption(item), parentMenu);
        menus_.insert(item, sub);
        action = sub->menuAction();
        fillMenu(sub, item);
    } else {
        action = new QAction(escapedCaption(item), this);
        action->setCheckable(item->checkable());
        if (item->exclusiveGroup() > 0) {
            QActionGroup*& group = groups_[item->exclusiveGroup()];
            if (!group) {
                group = new QActionGroup(this);
                group->setExclusive(true);
            }
            group->addAction(action);
        }
        if (!item->keys().isEmpty()) {
            action->setShortcut(item->keys());
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // The window carries the action too, so that its shortcut works while the bar is hidden.
        if (QWidget* window = parentWidget()) window->addAction(action);
        action->installEventFilter(this);
        QPointer<MenuItem> guard(item);
        connect(action, &QAction::triggered, this, [this, guard] {
            if (guard) chosenFromMenu(guard.data());
        });
    }
    actions_.insert(item, action);
    itemOf_.insert(action, item);
    return action;
}

void MenuBarView::chosenFromMenu(MenuItem* item)
{
    QPointer<MenuBarView> self(this);
    MenuDispatcher::instance().choose(item);
    // Qt has toggled a checkable action on its way here; the model, written by the enabling pass,
    // says what is checked.
    if (self) self->syncAll();
}

// A command action's shortcut goes to the dispatcher instead of triggering the action: the pass has
// already run for this key press, and Qt's toggling of a checkable action is not the model's state.
bool MenuBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        auto* action = qobject_cast<QAction*>(watched);
        const auto it = action ? itemOf_.constFind(action) : itemOf_.constEnd();
        if (it != itemOf_.constEnd() && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            if (MenuItem* item = it.value().data()) MenuDispatcher::instance().chooseByShortcut(item);
            return true;
        }
    }
    return QMenuBar::eventFilter(watched, event);
}

void MenuBarView::syncAll()
{
    for (MenuItem* item : model_->allItems()) syncItem(item);
}

void MenuBarView::syncItem(MenuItem* item)
{
    if (QMenu* menu = menus_.value(item)) menu->setTitle(escapedCaption(item));
    QAction* action = actions_.value(item);
    if (!action) return;
    action->setVisible(item->visible());
    if (action->isSeparator() || menus_.contains(item)) return;
    action->setText(escapedCaption(item));
    action->setCheckable(item->checkable() || item->checked());
    action->setChecked(item->checked());
    action->setEnabled(item->enabled());
}

} // namespace platform
