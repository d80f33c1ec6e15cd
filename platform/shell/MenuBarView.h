#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;
class QShortcut;

namespace platform {

class MenuItem;
class MenuModel;

// One window's Qt menu bar showing the shared menu model. Item states follow the model; choosing an
// item or pressing its shortcut goes through the dispatcher, which runs the enabling pass first.
// Shortcuts are window shortcuts of their own, so a disabled item's shortcut still reaches the
// dispatcher, which then refuses it; the menus show the shortcut texts.
class MenuBarView : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBarView(MenuModel* model, QWidget* parent = nullptr);

    // The key sequence for a design shortcut text ("Cmd+N" is Ctrl+N; "Cmd+Control+F" is F11).
    static QKeySequence keySequenceFor(const QString& shortcutText);

    // The Qt action that shows an item in this bar (null when the item is not shown here).
    QAction* actionFor(const MenuItem* item) const;
    QMenu* menuFor(const MenuItem* item) const;

private:
    void rebuild();
    void rebuildMenu(MenuItem* menuItem);
    void fillMenu(QMenu* menu, MenuItem* menuItem);
    void addItem(QMenu* menu, MenuItem* item);
    void syncItem(MenuItem* item);
    void watch(MenuItem* item);
    QString captionFor(const MenuItem* item) const;

    MenuModel* model_;
    QHash<const MenuItem*, QPointer<QAction>> actions_;
    QHash<const MenuItem*, QPointer<QMenu>> menus_;
    QHash<const MenuItem*, QPointer<QShortcut>> shortcuts_;
};

} // namespace platform
