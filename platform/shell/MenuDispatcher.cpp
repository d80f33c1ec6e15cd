/*
 * Routes menu choices and shortcut keys to handlers and keeps the items' enabled states current.
 * prepare() visits every leaf item of the model. It enables an item that is a quit item or has its
 * own action, or an auto-enabled item that has an application handler, a front-window handler or
 * an edit command that can run; the front window then adjusts the states. choose() and
 * chooseByShortcut() run that pass before dispatch(). dispatch() tries, in order, the quit
 * handler, the item's own action, the front window's handler, the application's handler and the
 * edit command. An application-wide event filter runs the pass once per key press before shortcuts
 * fire, and keyPassDone_ lets chooseByShortcut() skip a second pass.
 */
#include "platform/shell/MenuDispatcher.h"

#include "platform/shell/MenuBarView.h"
#include "platform/shell/MenuItem.h"
#include "platform/shell/MenuModel.h"
#include "platform/shell/StandardEdit.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>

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

void MenuDispatcher::setApplicationHandler(int itemId, Handler handler)
{
    // QHash::insert replaces an earlier handler under the same id, so the last registration for an
    // id wins.
    appHandlers_.insert(itemId, std::move(handler));
}

QWidget* MenuDispatcher::frontWindow() const
{
    // The window at index 0 of the window list counts as the front one; callers cast it with
    // qobject_cast, which yields null when it is not a Window, leaving only application handlers
    // and edit commands.
    return WindowList::instance().at(0);
}

void MenuDispatcher::prepare()
{
    if (!model_) return;
    QWidget* front = frontWindow();
    auto* window = qobject_cast<Window*>(front);
    for (MenuItem* item : model_->allItems()) {
        // Menus with children and separators keep their state; only leaf commands are decided
        // here.
        if (item->count() > 0 || item->isSeparator()) continue;
        bool on = item->kind() == MenuItem::Kind::Quit || item->hasOwnAction();
        if (!on && item->autoEnabled()) {
            const int id = item->id();
            // StandardEdit::run is called with false here and with true in dispatch() to perform
            // the command; here its result counts as whether the command is available.
            on = hasApplicationHandlerFor(id) || (window && window->hasMenuHandlerFor(id)) ||
                 StandardEdit::run(item->editCommand(), false);
        }
        item->setEnabled(on);
    }
    // Runs after the defaults are set, so the window's own choices override them.
    if (window) window->enableMenuItems();
}

bool MenuDispatcher::chooseId(int itemId)
{
    return model_ ? choose(model_->find(itemId)) : false;
}

bool MenuDispatcher::choose(MenuItem* item)
{
    if (!item) return false;
    // If the item is destroyed while prepare() runs, the QPointer becomes null and nothing is
    // dispatched.
    QPointer<MenuItem> guard(item);
    prepare();
    if (!guard) return false;
    return dispatch(item);
}

bool MenuDispatcher::chooseByShortcut(MenuItem* item)
{
    if (!item) return false;
    QPointer<MenuItem> guard(item);
    // When the event filter has already run the pass for this key press, it is not repeated; the
    // flag is then cleared so the next choice gets its own pass.
    if (!keyPassDone_) prepare();
    keyPassDone_ = false;
    if (!guard) return false;
    return dispatch(item);
}

bool MenuDispatcher::dispatch(MenuItem* item)
{
    // Uses the states the pass just decided: a disabled or hidden item reports false and runs
    // nothing.
    if (!item->enabled() || !item->visible()) return false;
    if (item->kind() == MenuItem::Kind::Quit) {
        if (quitHandler_) quitHandler_();
        else QApplication::quit();
        return true;
    }
    // Only an own action that returns true ends dispatch here; false falls through to the
    // handlers.
    if (item->action()) return true;
    const int id = item->id();
    // An item without an id has no handler to look up and is reported as handled.
    if (id == MenuItem::kNoId) return true;
    if (runHandlers(id, qobject_cast<Window*>(frontWindow()))) return true;
    return StandardEdit::run(item->editCommand(), true);
}

bool MenuDispatcher::runHandlers(int itemId, Window* window)
{
    if (window && window->hasMenuHandlerFor(itemId)) {
        const Window::MenuHandler handler = window->menuHandlerFor(itemId); // the handler may close its window
        // A window handler that returns false lets the application handler try.
        if (handler()) return true;
    }
    const auto a = appHandlers_.constFind(itemId);
    if (a != appHandlers_.constEnd()) {
        // The handler is copied like the window's, and its return value is ignored: an application
        // handler always counts as run.
        const Handler handler = a.value();
        handler();
        return true;
    }
    return false;
}

void MenuDispatcher::watchShortcutKeys()
{
    // The filter is installed once; without a QApplication there is nothing to install it on.
    if (watching_ || !qApp) return;
    watching_ = true;
    qApp->installEventFilter(this);
}

bool MenuDispatcher::isCommandShortcut(const QKeyEvent* key) const
{
    if (!model_) return false;
    // The keypad modifier is dropped so that a key typed on the keypad compares equal to the same
    // key's shortcut.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // A key such as "<" may arrive with Shift held, as the keyboard layout makes it.
    const QKeySequence exact(key->key() | static_cast<int>(modifiers));
    const QKeySequence unshifted(key->key() | static_cast<int>(modifiers & ~Qt::ShiftModifier));
    for (const MenuItem* item : model_->allItems()) {
        const QKeySequence& keys = item->keys();
        // Example: the "<" key arriving as Ctrl+Shift+< matches an item bound to Ctrl+< through
        // the unshifted form.
        if (!keys.isEmpty() && (keys == exact || keys == unshifted)) return true;
    }
    return false;
}

// A key press first travels as a shortcut override, possibly several times (to the window and to
// the focused control); the first delivery of one that a window's command could answer runs the
// pass, so the shortcut map then sees the states that the pass decided.
bool MenuDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Only the first override of a key press triggers the pass; overrides for non-widgets are
        // skipped.
        if (keyPassDone_ || !watched->isWidgetType()) break;
        auto* top = qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window());
        // Windows whose menu widget is not a MenuBarView are not served by this model.
        if (!top || !qobject_cast<MenuBarView*>(top->menuWidget())) break;
        if (!isCommandShortcut(static_cast<QKeyEvent*>(event))) break;
        keyPassDone_ = true;
        prepare();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key press or release clears the flag, so the next key's first override runs the pass
        // again.
        keyPassDone_ = false;
        break;
    default:
        break;
    }
    // The filter only observes and never consumes an event.
    return QObject::eventFilter(watched, event);
}

} // namespace platform
