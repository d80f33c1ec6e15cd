/*
 * Holds one menu item's state and turns design shortcut texts into Qt key sequences. The setters
 * for text, visibility, check and enabled state emit stateChanged only when the value changes,
 * while setShortcut always emits. addMenu and removeMenu keep the child's parent link and emit
 * childrenChanged. The destructor deletes the children still listed.
 */
#include "platform/shell/MenuItem.h"

#include <QStringList>

namespace platform {

MenuItem::MenuItem(const QString& name, const QString& text, Kind kind) : name_(name), text_(text), kind_(kind) {}

MenuItem::~MenuItem()
{
    // The list is copied and cleared before the deletes, so children_ holds no pointer to a child
    // while it is being destroyed.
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
    keys_ = keySequenceFor(shortcut);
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
    // Only a listed child is released; any other pointer changes nothing and emits nothing.
    if (children_.removeOne(child)) {
        child->parent_ = nullptr;
        Q_EMIT childrenChanged(this);
    }
}

QKeySequence MenuItem::keySequenceFor(const QString& shortcutText)
{
    if (shortcutText.isEmpty()) return QKeySequence();
    QStringList parts = shortcutText.split(QLatin1Char('+'));
    QString key = parts.takeLast();
    // Example: "Cmd++" splits into "Cmd", "" and ""; the empty last part is taken, one more empty
    // part is removed and the key becomes "+".
    if (key.isEmpty() && !parts.isEmpty()) { // "Cmd++"
        parts.removeLast();
        key = QStringLiteral("+");
    }
    const bool cmd = parts.contains(QLatin1String("Cmd"));
    const bool control = parts.contains(QLatin1String("Control"));
    const bool shift = parts.contains(QLatin1String("Shift"));
    const bool option = parts.contains(QLatin1String("Option")) || parts.contains(QLatin1String("Alt"));
    // Command+Control+F is the full-screen toggle; Linux desktops use F11 for it.
    if (cmd && control && key.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QKeySequence(Qt::Key_F11);
    QString text;
    // Cmd and Control both map to Ctrl; "Cmd+Shift+s" becomes "Ctrl+Shift+S" in PortableText
    // modifier order.
    if (cmd || control) text += QStringLiteral("Ctrl+");
    if (option) text += QStringLiteral("Alt+");
    if (shift) text += QStringLiteral("Shift+");
    // A single character is upper-cased; longer key names such as "F5" pass as written.
    text += key.size() == 1 ? key.toUpper() : key;
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace platform
