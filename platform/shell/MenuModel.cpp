/*
 * Searches the tree below the root depth first; the root itself is never returned or listed. Both
 * walks recurse through a std::function so that the lambda can call itself. find() returns the
 * first match in menu order, and allItems() lists each parent before its children.
 */
#include "platform/shell/MenuModel.h"

#include <functional>

namespace platform {

MenuItem* MenuModel::find(int id) const
{
    // kNoId is the id of every item that was given none, so a search for it would match an
    // arbitrary item.
    if (id == kNoId) return nullptr;
    std::function<MenuItem*(const MenuItem*)> walk = [&](const MenuItem* node) -> MenuItem* {
        for (MenuItem* c : node->children()) {
            if (c->id() == id) return c;
            if (MenuItem* hit = walk(c)) return hit;
        }
        return nullptr;
    };
    return walk(this);
}

QList<MenuItem*> MenuModel::allItems() const
{
    QList<MenuItem*> out;
    std::function<void(const MenuItem*)> walk = [&](const MenuItem* node) {
        for (MenuItem* c : node->children()) {
            out << c;
            walk(c);
        }
    };
    walk(this);
    return out;
}

} // namespace platform
