#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {

class MenuItem;
class MenuModel;

// Command dispatch by menu-item name. The application and each window register handlers under item
// names; a chosen item goes to the front window's handler for its name, else to the application's.
// Before any menu opens and before any shortcut is dispatched, the enabling pass runs: every item
// with a handler (front window's or application's) is enabled, then the front window adjusts states.
class MenuDispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;

    static MenuDispatcher& instance();

    void setModel(MenuModel* model);
    MenuModel* model() const { return model_; }

    void registerApplicationHandler(const QString& itemName, Handler handler);
    void registerWindowHandler(QWidget* window, const QString& itemName, Handler handler);
    void removeWindowHandlers(QWidget* window);
    bool hasWindowHandler(QWidget* window, const QString& itemName) const;
    bool hasApplicationHandler(const QString& itemName) const;

    // The enabling pass for the current front window.
    void prepare();

    // As the user choosing the item (from a menu or by its shortcut): the enabling pass, then the
    // item's own action or the handlers, if the item is enabled and visible. True when something ran.
    bool choose(MenuItem* item);
    bool choose(const QString& itemName);

    // What the quit item does (the application sets its quit sequence here).
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

private:
    bool editFallback(const QString& itemName, bool perform) const;
    QWidget* frontWindow() const;

    MenuModel* model_ = nullptr;
    QHash<QString, Handler> appHandlers_;
    QHash<QWidget*, QHash<QString, Handler>> windowHandlers_;
    std::function<void()> quitHandler_;
};

} // namespace platform
