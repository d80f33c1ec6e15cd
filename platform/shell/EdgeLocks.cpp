/*
 * Moves and stretches locked controls when the parent's size changes, which an event filter on the
 * parent detects. Each control has one Entry holding its edges, the geometry it is meant to have
 * and the geometry last applied. lock and setGeometry create entries. follow, run from
 * eventFilter, shifts every meant geometry by the size difference and applies it with negative
 * sizes clamped to 0.
 */
#include "platform/shell/EdgeLocks.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace platform {

namespace {

// Only width and height are clamped: a rect at x 10 meant to be -30 wide is shown at x 10, 0 wide.
QRect shown(const QRect& intended)
{
    return QRect(intended.x(), intended.y(), std::max(0, intended.width()), std::max(0, intended.height()));
}

} // namespace

EdgeLocks::EdgeLocks(QWidget* parent) : QObject(parent), parent_(parent), placedFor_(parent->size())
{
    parent->installEventFilter(this);
}

EdgeLocks::Entry* EdgeLocks::entryFor(QWidget* control)
{
    for (Entry& e : entries_) {
        if (e.control == control) return &e;
    }
    return nullptr;
}

const EdgeLocks::Entry* EdgeLocks::entryFor(QWidget* control) const
{
    for (const Entry& e : entries_) {
        if (e.control == control) return &e;
    }
    return nullptr;
}

void EdgeLocks::lock(QWidget* control, Qt::Edges edges)
{
    if (Entry* e = entryFor(control)) {
        e->edges = edges;
        return;
    }
    // Both geometries start as the control's current one, so the first resize treats the control
    // as unmoved.
    entries_.push_back(Entry{control, edges, control->geometry(), control->geometry()});
}

void EdgeLocks::setEdges(QWidget* control, Qt::Edges edges)
{
    lock(control, edges);
}

void EdgeLocks::setGeometry(QWidget* control, const QRect& intended)
{
    Entry* e = entryFor(control);
    if (!e) {
        entries_.push_back(Entry{control, Qt::Edges(), intended, shown(intended)});
        e = &entries_.back();
    }
    e->intended = intended;
    e->applied = shown(intended);
    control->setGeometry(e->applied);
}

QRect EdgeLocks::intendedGeometry(QWidget* control) const
{
    const Entry* e = entryFor(control);
    return e ? e->intended : control->geometry();
}

bool EdgeLocks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent_ && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // The difference counts from the size last placed for, not from an old size carried by the
        // event.
        if (size != placedFor_) follow(placedFor_, size);
        placedFor_ = size;
    }
    return QObject::eventFilter(watched, event);
}

void EdgeLocks::follow(const QSize& oldSize, const QSize& newSize)
{
    const int dw = newSize.width() - oldSize.width();
    const int dh = newSize.height() - oldSize.height();
    for (Entry& e : entries_) {
        if (!e.control) continue;
        // A geometry that differs from the one last applied was set elsewhere and becomes the new
        // base. Otherwise the unclamped intended rect is used, so a negative size recovers.
        QRect r = e.control->geometry() == e.applied ? e.intended : e.control->geometry();
        if (e.edges & Qt::RightEdge) {
            // Locked left and right: a control 380 wide in a parent shrinking from 400 to 300
            // becomes 280 wide.
            if (e.edges & Qt::LeftEdge) r.setWidth(r.width() + dw);
            else r.moveLeft(r.left() + dw);
        }
        if (e.edges & Qt::BottomEdge) {
            if (e.edges & Qt::TopEdge) r.setHeight(r.height() + dh);
            else r.moveTop(r.top() + dh);
        }
        e.intended = r;
        e.applied = shown(r);
        e.control->setGeometry(e.applied);
    }
}

} // namespace platform
