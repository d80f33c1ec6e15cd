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

    QStringList AllowEdit;         // what the customisation offers
    QStringList ItemIdentifiers;   // the default arrangement
    // Every control made for the toolbar or its customisation, in the order made. The toolbar or
    // the dialog owns each; a control that has gone reads null.
    QList<QPointer<QWidget>> myItems;

    QStringList allowedItemIdentifiers() const override { return AllowEdit; }
    QStringList defaultItemIdentifiers() const override { return ItemIdentifiers; }
    // Every control made here follows the actions of the image window that holds the toolbar.
    QWidget* itemForItemIdentifier(const QString& identifier, bool willBeInserted) override;
};
