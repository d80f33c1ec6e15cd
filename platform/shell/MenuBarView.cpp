#include "platform/shell/MenuBarView.h"

#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/MenuItem.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

namespace platform {

namespace {
// Items of the application-menu kind (About) are shown in the last top-level menu (Help), where
// Linux desktops put them.
bool isApplicationItem(const MenuItem* item)
{
    return item->kind() == MenuItem::Kind::ApplicationMenu;
}
} // namespace

MenuBarView::MenuBarView(MenuModel* model, QWidget* parent) : QMenuBar(parent), model_(model)
{
    setNativeMenuBar(false);
    rebuild();
}

QKeySequence MenuBarView::keySequenceFor(const QString& shortcutText)
{
    if (shortcutText.isEmpty()) return QKeySequence();
    QStringList parts = shortcutText.split(QLatin1Char('+'));
    QString key = parts.takeLast();
    if (key.isEmpty() && !parts.isEmpty()) { // "Cmd++"
        parts.removeLast();
        key = QStringLiteral("+");
    }
    const bool cmd = parts.contains(QLatin1String("Cmd"));
    const bool control = parts.contains(QLatin1String("Control"));
    const bool shift = parts.contains(QLatin1String("Shift"));
    const bool option = parts.contains(QLatin1String("Option")) || parts.contains(QLatin1String("Alt"));
    // Command+Control+F is the full-screen toggle; Linux desktops use F11 for it.
    if (cmd && control && key.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QKeySequence(Qt::Key_F11);
    QString text;
    if (cmd || control) text += QStringLiteral("Ctrl+");
    if (option) text += QStringLiteral("Alt+");
    if (shift) text += QStringLiteral("Shift+");
    text += key.size() == 1 ? key.toUpper() : key;
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QAction* MenuBarView::actionFor(const MenuItem* item) const
{
    return actions_.value(item).data();
}

QMenu* MenuBarView::menuFor(const MenuItem* item) const
{
    return menus_.value(item).data();
}

void MenuBarView::watch(MenuItem* item)
{
    connect(item, &MenuItem::stateChanged, this, &MenuBarView::syncItem, Qt::UniqueConnection);
    connect(item, &MenuItem::childrenChanged, this, &MenuBarView::rebuildMenu, Qt::UniqueConnection);
}

QString MenuBarView::captionFor(const MenuItem* item) const
{
    QString caption = item->text();
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QKeySequence keys = keySequenceFor(item->shortcut());
    if (!keys.isEmpty()) caption += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    return caption;
}

void MenuBarView::rebuild()
{
    clear();
    actions_.clear();
    menus_.clear();
    for (auto& s : shortcuts_) {
        if (s) s->deleteLater();
    }
    shortcuts_.clear();
    watch(model_);
    for (MenuItem* top : model_->children()) {
        watch(top);
        QMenu* menu = addMenu(top->text());
        menus_.insert(top, menu);
        connect(menu, &QMenu::aboutToShow, this, [] { MenuDispatcher::instance().prepare(); });
        fillMenu(menu, top);
        syncItem(top);
    }
}

void MenuBarView::rebuildMenu(MenuItem* menuItem)
{
    if (menuItem == model_) {
        rebuild();
        return;
    }
    QMenu* menu = menus_.value(menuItem);
    if (!menu) return;
    // Actions are deleted later: the one being triggered may be among them.
    const QList<QAction*> old = menu->actions();
    for (QAction* a : old) {
        menu->removeAction(a);
        for (auto it = actions_.begin(); it != actions_.end();) {
            if (it.value() == a) it = actions_.erase(it);
            else ++it;
        }
        if (a->menu() == nullptr) a->deleteLater();
    }
    fillMenu(menu, menuItem);
}

void MenuBarView::fillMenu(QMenu* menu, MenuItem* menuItem)
{
    for (MenuItem* child : menuItem->children()) {
        if (isApplicationItem(child)) continue;
        addItem(menu, child);
    }
    // The last top-level menu also shows the application-menu items of every menu.
    if (menuItem != model_->children().value(model_->count() - 1)) return;
    for (MenuItem* other : model_->children()) {
        for (MenuItem* child : other->children()) {
            if (isApplicationItem(child)) addItem(menu, child);
        }
    }
}

void MenuBarView::addItem(QMenu* menu, MenuItem* item)
{
    watch(item);
    if (item->isSeparator()) {
        QAction* sep = menu->addSeparator();
        actions_.insert(item, sep);
        syncItem(item);
        return;
    }
    if (item->count() > 0 || item->name() == QLatin1String("kMenuNaytakMenuResoluutio")) {
        QMenu* sub = menu->addMenu(item->text());
        menus_.insert(item, sub);
        actions_.insert(item, sub->menuAction());
        fillMenu(sub, item);
        syncItem(item);
        return;
    }
    QAction* action = menu->addAction(captionFor(item));
    actions_.insert(item, action);
    QPointer<MenuItem> guard(item);
    connect(action, &QAction::triggered, this, [guard] {
        if (guard) MenuDispatcher::instance().choose(guard.data());
    });
    const QKeySequence keys = keySequenceFor(item->shortcut());
    if (!keys.isEmpty() && !shortcuts_.contains(item)) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [guard] {
            if (guard) MenuDispatcher::instance().choose(guard.data());
        });
        shortcuts_.insert(item, shortcut);
    }
    syncItem(item);
}

void MenuBarView::syncItem(MenuItem* item)
{
    if (QMenu* menu = menus_.value(item)) menu->setTitle(QString(item->text()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QAction* action = actions_.value(item);
    if (!action) return;
    action->setVisible(item->visible());
    if (action->isSeparator()) return;
    if (!menus_.contains(item)) {
        action->setText(captionFor(item));
        action->setCheckable(item->checked());
        action->setChecked(item->checked());
        action->setEnabled(item->enabled());
    }
}

} // namespace platform
