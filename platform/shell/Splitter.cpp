/*
 * Moves a bar vertically within its parent and keeps two sets of sibling controls attached to it.
 * moveBarTo clamps the requested top between lowestTop and highestTop and shifts both sets by the
 * difference; dragging, docking and outside callers all go through it. Controls are held as
 * QPointer, so deleted ones drop out of the lists.
 */
#include "platform/shell/Splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace platform {

Splitter::Splitter(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitVCursor);
    // Only the painted lines show; the bar leaves its background undrawn.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void Splitter::addControl(QWidget* control, bool before)
{
    if (!control) return;
    (before ? before_ : after_).push_back(control);
}

QVector<QWidget*> Splitter::controlsBefore() const
{
    QVector<QWidget*> out;
    for (const QPointer<QWidget>& c : before_) {
        if (c) out << c;
    }
    return out;
}

QVector<QWidget*> Splitter::controlsAfter() const
{
    QVector<QWidget*> out;
    for (const QPointer<QWidget>& c : after_) {
        if (c) out << c;
    }
    return out;
}

void Splitter::setBarColour(const QColor& colour)
{
    barColour_ = colour;
    update();
}

int Splitter::lowestTop() const
{
    int top = INT_MAX;
    // With controls at y 40 and 60 and minimumBefore 50, the lowest top is 90.
    for (QWidget* c : controlsBefore()) top = std::min(top, c->y());
    if (top == INT_MAX) top = 0;
    return top + minimumBefore_;
}

int Splitter::highestTop() const
{
    // Without a parent, the bar's own bottom edge is used as the bottom; max keeps the range
    // non-empty when the space is too small.
    const int parentHeight = parentWidget() ? parentWidget()->height() : y() + height();
    return std::max(lowestTop(), parentHeight - minimumAfter_ - height());
}

void Splitter::moveBarTo(int top)
{
    top = std::clamp(top, lowestTop(), highestTop());
    const int dy = top - y();
    if (dy == 0) return;
    // A bar at 200 moved to 230 gives dy 30: controls before grow by 30, controls after move down
    // 30 and shrink by 30, with heights floored at 0.
    for (QWidget* c : controlsBefore()) c->resize(c->width(), std::max(0, c->height() + dy));
    for (QWidget* c : controlsAfter()) c->setGeometry(c->x(), c->y() + dy, c->width(), std::max(0, c->height() - dy));
    move(x(), top);
}

void Splitter::toggleDocked()
{
    if (docked_) {
        docked_ = false;
        moveBarTo(undockedTop_);
    } else {
        undockedTop_ = y();
        docked_ = true;
        moveBarTo(lowestTop());
    }
    emit barMoved(y());
}

void Splitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(barColour_);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    // The handle: three short strokes in the middle.
    const int cx = width() / 2;
    const int cy = height() / 2;
    for (int i = -1; i <= 1; ++i) painter.drawLine(cx - 10, cy + 2 * i, cx + 10, cy + 2 * i);
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    grabOffset_ = event->pos().y();
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    // Subtracting the press offset keeps the grabbed point under the cursor; any drag clears
    // docked_ so the next double-click docks instead of restoring.
    moveBarTo(mapToParent(event->pos()).y() - grabOffset_);
    docked_ = false;
    emit barMoved(y());
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    if (y() - lowestTop() <= dockZone_) moveBarTo(lowestTop());
    else if (highestTop() - y() <= dockZone_) moveBarTo(highestTop());
    emit barMoved(y());
}

void Splitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    dragging_ = false;
    toggleDocked();
}

} // namespace platform
