#pragma once

#include <QHash>
#include <QObject>

#include <functional>
#include <type_traits>

class QKeyEvent;

namespace platform {

class MenuItem;
class MenuModel;
class Window;

// Command dispatch for the shared menu model. The application and each window register handlers
// under item ids (values of the model's enumeration of item names); a chosen item goes to the front
// window's handler for it, else to the application's. Before any menu opens and before any shortcut
// is dispatched, the enabling pass runs: every item with a handler (front window's or application's)
// is enabled, then the front window adjusts states. A disabled or hidden item never runs.
class MenuDispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;

    static MenuDispatcher& instance();

    void setModel(MenuModel* model);
    MenuModel* model() const { return model_; }

    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    void registerApplicationHandler(Name name, Handler handler)
    {
        setApplicationHandler(static_cast<int>(name), std::move(handler));
    }
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    bool hasApplicationHandler(Name name) const
    {
        return hasApplicationHandlerFor(static_cast<int>(name));
    }
    // As the user choosing the item from a menu: the enabling pass, then the item's own action or
    // the handlers, if the item is enabled and visible. True when something ran.
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    bool choose(Name name)
    {
        return chooseId(static_cast<int>(name));
    }
    bool choose(MenuItem* item);

    // The enabling pass for the current front window.
    void prepare();

    // Runs an item's command on window as a control other than the menu does (a toolbar): window's
    // handler for the item, else the application's; no enabling pass. True when a handler ran.
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    bool runCommand(Name name, Window* window)
    {
        return runHandlers(static_cast<int>(name), window);
    }
    bool runHandlers(int itemId, Window* window);

    // What the quit item does (the application sets its quit sequence here).
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

    // By the item's id in the model: what the templates above call.
    void setApplicationHandler(int itemId, Handler handler);
    bool hasApplicationHandlerFor(int itemId) const { return appHandlers_.contains(itemId); }
    bool chooseId(int itemId);

    // Called by a menu bar view: shortcut key presses are watched from then on, so that the enabling
    // pass runs before the shortcut map decides whether an action's shortcut may fire.
    void watchShortcutKeys();
    // A window action's shortcut has fired: the item runs as by choose(), without a second pass
    // when the key press has already had one.
    bool chooseByShortcut(MenuItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatch(MenuItem* item);
    bool isCommandShortcut(const QKeyEvent* key) const;
    QWidget* frontWindow() const;

    MenuModel* model_ = nullptr;
    QHash<int, Handler> appHandlers_;
    std::function<void()> quitHandler_;
    bool watching_ = false;
    bool keyPassDone_ = false; // the current key press has had its enabling pass
};

} // namespace platform
