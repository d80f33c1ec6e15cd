#include "platform/shell/MenuDispatcher.h"

#include "platform/shell/MenuItem.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

MenuDispatcher& MenuDispatcher::instance()
{
    static MenuDispatcher dispatcher;
    return dispatcher;
}

void MenuDispatcher::setModel(MenuModel* model)
{
    model_ = model;
}

void MenuDispatcher::registerApplicationHandler(const QString& itemName, Handler handler)
{
    appHandlers_.insert(itemName, std::move(handler));
}

void MenuDispatcher::registerWindowHandler(QWidget* window, const QString& itemName, Handler handler)
{
    windowHandlers_[window].insert(itemName, std::move(handler));
}

void MenuDispatcher::removeWindowHandlers(QWidget* window)
{
    windowHandlers_.remove(window);
}

bool MenuDispatcher::hasWindowHandler(QWidget* window, const QString& itemName) const
{
    const auto it = windowHandlers_.constFind(window);
    return it != windowHandlers_.constEnd() && it->contains(itemName);
}

bool MenuDispatcher::hasApplicationHandler(const QString& itemName) const
{
    return appHandlers_.contains(itemName);
}

QWidget* MenuDispatcher::frontWindow() const
{
    return WindowList::instance().at(0);
}

// The Edit items have no handler of the system's own; they edit the focused text control.
bool MenuDispatcher::editFallback(const QString& itemName, bool perform) const
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        if (itemName == QLatin1String("EditUndo")) { if (perform) line->undo(); return editable && line->isUndoAvailable(); }
        if (itemName == QLatin1String("EditCut")) { if (perform) line->cut(); return editable && line->hasSelectedText(); }
        if (itemName == QLatin1String("EditCopy")) { if (perform) line->copy(); return line->hasSelectedText(); }
        if (itemName == QLatin1String("EditPaste")) { if (perform) line->paste(); return editable; }
        if (itemName == QLatin1String("EditClear")) { if (perform) line->del(); return editable && line->hasSelectedText(); }
        if (itemName == QLatin1String("EditSelectAll")) { if (perform) line->selectAll(); return true; }
        return false;
    }
    auto* text = qobject_cast<QTextEdit*>(focus);
    auto* plain = qobject_cast<QPlainTextEdit*>(focus);
    if (!text && !plain) return false;
    const bool readOnly = text ? text->isReadOnly() : plain->isReadOnly();
    auto call = [&](auto fn) { if (perform) { if (text) fn(text); else fn(plain); } };
    if (itemName == QLatin1String("EditCopy")) { call([](auto* w) { w->copy(); }); return true; }
    if (itemName == QLatin1String("EditSelectAll")) { call([](auto* w) { w->selectAll(); }); return true; }
    if (readOnly) return false;
    if (itemName == QLatin1String("EditUndo")) { call([](auto* w) { w->undo(); }); return true; }
    if (itemName == QLatin1String("EditCut")) { call([](auto* w) { w->cut(); }); return true; }
    if (itemName == QLatin1String("EditPaste")) { call([](auto* w) { w->paste(); }); return true; }
    return false;
}

void MenuDispatcher::prepare()
{
    if (!model_) return;
    QWidget* front = frontWindow();
    for (MenuItem* item : model_->allItems()) {
        if (item->count() > 0 || item->isSeparator()) continue;
        const QString& name = item->name();
        bool on = item->kind() == MenuItem::Kind::Quit || item->hasOwnAction();
        if (!on && item->autoEnabled()) {
            on = hasApplicationHandler(name) || (front && hasWindowHandler(front, name)) || editFallback(name, false);
        }
        item->setEnabled(on);
    }
    if (auto* window = qobject_cast<Window*>(front)) window->enableMenuItems();
}

bool MenuDispatcher::choose(const QString& itemName)
{
    return model_ ? choose(model_->find(itemName)) : false;
}

bool MenuDispatcher::choose(MenuItem* item)
{
    if (!item) return false;
    QPointer<MenuItem> guard(item);
    prepare();
    if (!guard || !item->enabled() || !item->visible()) return false;
    if (item->kind() == MenuItem::Kind::Quit) {
        if (quitHandler_) quitHandler_();
        else QApplication::quit();
        return true;
    }
    if (item->action()) return true;
    const QString name = item->name();
    if (name.isEmpty()) return true;
    QWidget* front = frontWindow();
    if (front) {
        const auto it = windowHandlers_.constFind(front);
        if (it != windowHandlers_.constEnd()) {
            const auto h = it->constFind(name);
            if (h != it->constEnd()) {
                const Handler handler = h.value(); // the handler may close its window
                if (handler()) return true;
            }
        }
    }
    const auto a = appHandlers_.constFind(name);
    if (a != appHandlers_.constEnd()) {
        const Handler handler = a.value();
        handler();
        return true;
    }
    return editFallback(name, true);
}

} // namespace platform
