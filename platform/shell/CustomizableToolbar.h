#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>

class QMenu;

namespace platform {

class ToolbarCustomizationDialog;

// A window toolbar whose items the user may arrange. A subclass names the items it allows and its
// default arrangement by item identifier, and makes a fresh control for an identifier whenever one
// is needed, for the toolbar or for the customisation dialog. The separator has its own identifier.
//
// Toolbars with the same identifier share one arrangement: a change made in one window's toolbar
// shows in every toolbar of that identifier at once. The arrangement lasts for the run; every run
// starts with the default arrangement.
class CustomizableToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit CustomizableToolbar(const QString& identifier, QWidget* parent = nullptr);
    ~CustomizableToolbar() override;

    static QString separatorIdentifier();

    QString identifier() const { return identifier_; }
    bool allowsUserCustomization() const { return allowsCustomization_; }
    void setAllowsUserCustomization(bool allows) { allowsCustomization_ = allows; }

    // What the customisation offers, and the arrangement a new run starts with.
    virtual QStringList allowedItemIdentifiers() const = 0;
    virtual QStringList defaultItemIdentifiers() const = 0;
    // A new control for identifier, or null for an identifier the toolbar does not know (the
    // separator included). willBeInserted is false when the control is made for the dialog.
    virtual QWidget* itemForItemIdentifier(const QString& identifier, bool willBeInserted) = 0;

    // The arrangement shown, front to back.
    QStringList itemIdentifiers() const;
    // Sets the arrangement of every toolbar with this identifier; identifiers that are not allowed
    // are left out.
    void setItemIdentifiers(const QStringList& identifiers);

    // Fills the toolbar from the current arrangement. A subclass calls it once its lists stand.
    void reload();

    // The context menu: its one item opens the customisation (only while customisation is allowed).
    QMenu* makeContextMenu(QWidget* parent);
    // Opens the customisation dialog without waiting for it; OK applies its arrangement.
    ToolbarCustomizationDialog* runCustomizationPalette();

    // Test seam: forgets every arrangement made in this run.
    static void resetArrangementsForTests();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString identifier_;
    bool allowsCustomization_ = false;
    QStringList shown_;
    QPointer<ToolbarCustomizationDialog> dialog_;
};

} // namespace platform
