/*
 * Keeps one arrangement per toolbar identifier in a process-wide table, and a list of live
 * toolbars. This lets setItemIdentifiers store the filtered list and reload every toolbar with
 * that identifier. reload rebuilds the items from the stored list, or from the subclass's
 * defaults, and asks the subclass for fresh controls. The context menu and the dialog feed the
 * user's choice back through setItemIdentifiers. A subclass must call reload itself, because the
 * base constructor cannot reach the pure virtual lists.
 */
#include "platform/shell/CustomizableToolbar.h"

#include "platform/base/Localization.h"
#include "platform/shell/ToolbarCustomizationDialog.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QList>
#include <QMenu>

namespace platform {

namespace {
// The arrangement of each toolbar identifier for this run (absent: the default one).
QHash<QString, QStringList>& arrangements()
{
    // The table lives for the process; only resetArrangementsForTests empties it.
    static QHash<QString, QStringList> byIdentifier;
    return byIdentifier;
}

QList<QPointer<CustomizableToolbar>>& liveToolbars()
{
    // A QPointer becomes null once its toolbar is destroyed; destructors purge such entries.
    static QList<QPointer<CustomizableToolbar>> toolbars;
    return toolbars;
}
} // namespace

CustomizableToolbar::CustomizableToolbar(const QString& identifier, QWidget* parent)
    : QToolBar(parent), identifier_(identifier)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // A window narrower than the items keeps the first of them; the rest wait behind the
    // toolbar's extension button. So the toolbar never sets a floor under the window's width.
    setMinimumWidth(1);
    // A window toolbar's items take no keyboard focus: the window's keys stay the window's.
    setFocusPolicy(Qt::NoFocus);
    // Only QToolBar's built-in children exist at this point; the item controls get the same
    // treatment in reload.
    for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus); // the extension button
    liveToolbars().append(this);
}

CustomizableToolbar::~CustomizableToolbar()
{
    // The QObject part still exists while this destructor runs, so the entry still holds this and
    // matches. The second call drops entries that other destroyed toolbars left null.
    liveToolbars().removeAll(this);
    liveToolbars().removeAll(nullptr);
}

QString CustomizableToolbar::separatorIdentifier()
{
    return QStringLiteral("NSToolbarSeparatorItem");
}

QStringList CustomizableToolbar::itemIdentifiers() const
{
    return shown_;
}

void CustomizableToolbar::setItemIdentifiers(const QStringList& identifiers)
{
    const QStringList allowed = allowedItemIdentifiers();
    QStringList kept;
    for (const QString& id : identifiers) {
        // The filter keeps order and duplicates. The separator survives only if the subclass lists
        // it as allowed.
        if (allowed.contains(id)) kept << id;
    }
    // The list is stored even when empty, so an empty arrangement stays empty instead of falling
    // back to the defaults.
    arrangements().insert(identifier_, kept);
    // This toolbar is in the list too, so it reloads along with the others.
    for (const QPointer<CustomizableToolbar>& toolbar : liveToolbars()) {
        if (toolbar && toolbar->identifier_ == identifier_) toolbar->reload();
    }
}

void CustomizableToolbar::reload()
{
    // Clearing first lets reload run any number of times without duplicating items.
    clear();
    const auto stored = arrangements().constFind(identifier_);
    // If no arrangement is stored for this identifier yet, the subclass's default list is shown.
    shown_ = stored != arrangements().constEnd() ? stored.value() : defaultItemIdentifiers();
    for (const QString& id : shown_) {
        if (id == separatorIdentifier()) {
            addSeparator();
            continue;
        }
        // An identifier the subclass answers with null is skipped, so unknown identifiers simply
        // do not appear.
        if (QWidget* control = itemForItemIdentifier(id, true)) {
            control->setFocusPolicy(Qt::NoFocus);
            for (QWidget* child : control->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
            QAction* action = addWidget(control);
            // Naming the action after its identifier lets it be found by object name.
            action->setObjectName(id);
        }
    }
}

QMenu* CustomizableToolbar::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* customise = menu->addAction(
        Localization::lookup(QStringLiteral("CustomizableToolbar.customize"), QStringLiteral("Customize Toolbar\u2026")));
    customise->setObjectName(QStringLiteral("customizeToolbar"));
    // While customisation is off, the item is still shown but disabled.
    customise->setEnabled(allowsCustomization_);
    connect(customise, &QAction::triggered, this, [this] { runCustomizationPalette(); });
    return menu;
}

ToolbarCustomizationDialog* CustomizableToolbar::runCustomizationPalette()
{
    if (!allowsCustomization_) return nullptr;
    // dialog_ turns null when the dialog deletes itself on close, so a later call makes a new one.
    // While one is open, it is raised instead of duplicated.
    if (dialog_) {
        dialog_->raise();
        return dialog_;
    }
    dialog_ = new ToolbarCustomizationDialog(this, window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QDialog::accepted, this, [this] {
        // The guard skips applying anything if the dialog is already gone.
        if (dialog_) setItemIdentifiers(dialog_->arrangement());
    });
    // open() shows the dialog window-modal and returns at once, so the arrangement is applied only
    // from the accepted handler.
    dialog_->open();
    return dialog_;
}

void CustomizableToolbar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup() does not block; the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void CustomizableToolbar::resetArrangementsForTests()
{
    // Only the table is emptied; live toolbars keep their items until they are next reloaded.
    arrangements().clear();
}

} // namespace platform
