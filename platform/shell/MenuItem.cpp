#include "platform/shell/MenuItem.h"

#include <functional>

namespace platform {

MenuItem::MenuItem(const QString& name, const QString& text, Kind kind) : name_(name), text_(text), kind_(kind) {}

MenuItem::~MenuItem()
{
    const QList<MenuItem*> owned = children_;
    children_.clear();
    qDeleteAll(owned);
}

void MenuItem::setText(const QString& text)
{
    if (text_ == text) return;
    text_ = text;
    Q_EMIT stateChanged(this);
}

void MenuItem::setShortcut(const QString& shortcut)
{
    shortcut_ = shortcut;
    Q_EMIT stateChanged(this);
}

void MenuItem::setVisible(bool on)
{
    if (visible_ == on) return;
    visible_ = on;
    Q_EMIT stateChanged(this);
}

void MenuItem::setChecked(bool on)
{
    if (checked_ == on) return;
    checked_ = on;
    Q_EMIT stateChanged(this);
}

void MenuItem::setEnabled(bool on)
{
    if (enabled_ == on) return;
    enabled_ = on;
    Q_EMIT stateChanged(this);
}

void MenuItem::addMenu(MenuItem* child)
{
    if (!child) return;
    child->parent_ = this;
    children_.append(child);
    Q_EMIT childrenChanged(this);
}

void MenuItem::removeMenu(MenuItem* child)
{
    if (children_.removeOne(child)) {
        child->parent_ = nullptr;
        Q_EMIT childrenChanged(this);
    }
}

MenuItem* MenuItem::child(const QString& name) const
{
    for (MenuItem* c : children_) {
        if (c->name() == name) return c;
    }
    return nullptr;
}

MenuItem* MenuModel::find(const QString& name) const
{
    std::function<MenuItem*(const MenuItem*)> walk = [&](const MenuItem* node) -> MenuItem* {
        for (MenuItem* c : node->children()) {
            if (c->name() == name) return c;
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
