#pragma once

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <type_traits>

class QAction;

namespace platform {

class MenuBarView;
class MenuModel;

// A top-level window of the application. It takes part in the front-to-back window list, shows the
// shared menu model in its own menu bar with actions of its own, holds its menu handlers by item id,
// and reports moves and
// size changes. Its size and position are those of its content area (the central widget): the menu
// bar and toolbar lie outside it. Closing a window deletes it.
class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    using MenuHandler = std::function<bool()>;

    // Shows the shared menu model in this window's own menu bar, with one action per item.
    void setSharedMenuBar(MenuModel* model);
    MenuBarView* menuBarView() const;

    // Registers this window's handler for a menu item, named by a value of the model's enumeration
    // of item names. A handler returns true when it has handled the command; false passes it on to
    // the application's handler. The dispatcher calls it while this window is in front.
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    void registerMenuHandler(Name name, MenuHandler handler)
    {
        setMenuHandler(static_cast<int>(name), std::move(handler));
    }
    // The same for a method of the window's own class: registerMenuHandler(Name::X, &W::_X_Action).
    template <class Name, class W, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    void registerMenuHandler(Name name, bool (W::*handler)())
    {
        static_assert(std::is_base_of<Window, W>::value, "a handler is a method of the window");
        W* self = static_cast<W*>(this);
        setMenuHandler(static_cast<int>(name), [self, handler] { return (self->*handler)(); });
    }
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    bool hasMenuHandler(Name name) const
    {
        return hasMenuHandlerFor(static_cast<int>(name));
    }
    // This window's action for a menu item (null without a menu bar or for an item it does not show).
    template <class Name, std::enable_if_t<std::is_enum<Name>::value, int> = 0>
    QAction* menuAction(Name name) const
    {
        return menuActionFor(static_cast<int>(name));
    }

    // By the item's id in the model: what the templates above call.
    void setMenuHandler(int itemId, MenuHandler handler);
    bool hasMenuHandlerFor(int itemId) const { return menuHandlers_.contains(itemId); }
    MenuHandler menuHandlerFor(int itemId) const { return menuHandlers_.value(itemId); }
    QAction* menuActionFor(int itemId) const;

    // Runs before a menu opens or a shortcut is dispatched while this window is in front.
    virtual void enableMenuItems() {}

    // Content area, in points.
    int contentWidth() const;
    int contentHeight() const;
    void setContentWidth(int width);
    void setContentHeight(int height);
    void setContentSize(int width, int height);
    int contentLeft() const;
    int contentTop() const;
    void setContentLeft(int left);
    void setContentTop(int top);

    bool isFullScreenMode() const { return isFullScreen(); }
    void setFullScreenMode(bool on);
    bool isZoomed() const { return isMaximized(); }
    void setZoomed(bool on);

    // The backing scale factor of the window's screen (1.0 on a standard-density screen).
    double backingScaleFactor() const;
    // Test seam: a fixed factor for every window (a negative value restores the real one).
    static void setScaleFactorOverride(double factor);

    // A window that shows a document (as opposed to a palette or a dialog of the application).
    bool isDocumentWindow() const { return documentWindow_; }
    void setDocumentWindow(bool on) { documentWindow_ = on; }

    // Shows the window and brings it to the front.
    void showAndRaise();
    bool isClosed() const { return closed_; }

    // How long after the last size change a resize counts as finished (ms).
    static constexpr int kResizeSettleMs = 150;
    // A size change has been seen and its finished report is still to come.
    bool resizeSettling() const { return resizeSettle_.isActive(); }

protected:
    // A size change is under way (called for every change).
    virtual void resizing() {}
    // A size change has finished.
    virtual void resized() {}
    virtual void moved() {}
    // The window has entered or left full-screen mode. Its size follows later, as its own change:
    // a finished report that was still to come for the size before is dropped.
    virtual void fullScreenChanged(bool /*fullScreen*/) {}
    // The window is closing; it leaves the window list right after.
    virtual void closing() {}

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    int chromeHeight() const;
    void leaveList();

    QTimer resizeSettle_;
    bool closed_ = false;
    bool documentWindow_ = false;
    // Ctrl+W for a window that shows no menu bar (and so has no Close item of its own).
    bool closeKeyInstalled_ = false;
    QHash<int, MenuHandler> menuHandlers_;
};

} // namespace platform
