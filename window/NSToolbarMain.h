#pragma once

#include "platform/shell/CustomizableToolbar.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// The image window's toolbar: the Open / New control, the selection control and the companion
// control, with separators between them. The user may arrange them within the allowed items.
class NSToolbarMain : public platform::CustomizableToolbar {
    Q_OBJECT
public:
    explicit NSToolbarMain(QWidget* parent = nullptr);

    // The one identifier of every image window's toolbar.
    static QString toolbarIdentifier();

    // What the customisation offers, and the default arrangement.
    const QStringList& AllowEdit() const { return AllowEdit_; }
    const QStringList& ItemIdentifiers() const { return ItemIdentifiers_; }
    // Every control made for the toolbar or its customisation, in the order made. The toolbar or
    // the dialog owns each; a control that has gone reads null.
    const QList<QPointer<QWidget>>& myItems() const { return myItems_; }

    QStringList allowedItemIdentifiers() const override { return AllowEdit_; }
    QStringList defaultItemIdentifiers() const override { return ItemIdentifiers_; }
    // Every control made here follows the actions of the image window that holds the toolbar.
    QWidget* itemForItemIdentifier(const QString& identifier, bool willBeInserted) override;

private:
    QStringList AllowEdit_;
    QStringList ItemIdentifiers_;
    QList<QPointer<QWidget>> myItems_;
};
