#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>

class QAction;
class QActionGroup;
class QMenu;

namespace platform {

class MenuItem;
class MenuModel;

// One window's Qt menu bar showing the shared menu model, with one QAction of this window's own
// per item: checkable where the model says so, the items of an exclusive group in a QActionGroup,
// and the item's shortcut on the action (the actions are also the window's own, so their shortcuts
// work whether or not the bar is shown). The actions' states follow the model. Choosing an action
// from a menu or by its shortcut goes through the dispatcher, which runs the enabling pass first and
// refuses an item that the pass left disabled.
class MenuBarView : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBarView(MenuModel* model, QWidget* parent = nullptr);

    // The key sequence for a design shortcut text ("Cmd+N" is Ctrl+N; "Cmd+Control+F" is F11).
    static QKeySequence keySequenceFor(const QString& shortcutText);

    // This bar's action for an item (null when the item is not shown here).
    QAction* actionFor(const MenuItem* item) const;
    QAction* actionFor(int itemId) const;
    QMenu* menuFor(const MenuItem* item) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refill(MenuItem* menuItem);
    void fillMenu(QMenu* menu, MenuItem* menuItem);
    QAction* makeAction(MenuItem* item, QMenu* parentMenu);
    void forget(QAction* action);
    void syncItem(MenuItem* item);
    void syncAll();
    void watch(MenuItem* item);
    void chosenFromMenu(MenuItem* item);
    QList<MenuItem*> shownIn(MenuItem* menuItem) const;

    MenuModel* model_;
    QHash<const MenuItem*, QPointer<QAction>> actions_;
    QHash<QAction*, QPointer<MenuItem>> itemOf_;
    QHash<const MenuItem*, QPointer<QMenu>> menus_;
    QHash<int, QActionGroup*> groups_;
};

} // namespace platform
