#pragma once

#include "platform/shell/MenuItem.h"

#include <QList>

namespace platform {

// The root of a menu model: its children are the top-level menus.
class MenuModel : public MenuItem {
    Q_OBJECT
public:
    MenuModel() : MenuItem(QStringLiteral("MenuBar")) {}
    // The item with this id anywhere in the tree, depth first; null when there is none.
    MenuItem* find(int id) const;
    // Every item of the tree, depth first in menu order.
    QList<MenuItem*> allItems() const;
};

} // namespace platform
