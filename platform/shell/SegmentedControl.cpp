/*
 * A horizontal row of clickable segments inside one rounded outline, in a fixed 24-pixel band.
 * Each segment has a title or an icon, a fixed width or one fitted to its title, and its own
 * enabled and selected flags. Geometry is worked out again from the widths on every query, so
 * segmentRect(), segmentAt() and painting agree. A click goes from press (recorded in pressed_) to
 * release over the same segment; click() then updates the selection according to the mode and
 * emits segmentClicked. The arrow keys move focused_, and Space or Return clicks that segment.
 */
#include "platform/shell/SegmentedControl.h"

#include "platform/shell/SystemFonts.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {
constexpr int kHeight = 24;
constexpr int kTextPadding = 12;
constexpr qreal kCorner = 5.0;
} // namespace

SegmentedControl::SegmentedControl(SelectionMode mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    setFont(SystemFonts::smallSystem());
    // Like a window toolbar's items, the control never takes the keyboard focus: the keys a user
    // types in a window are the window's, and Space or Return must not press a segment.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Under the fixed policy a layout keeps the sizeHint, the sum of the segment widths.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SegmentedControl::addSegment(const QString& title, int width, const QIcon& icon)
{
    Segment s;
    s.title = title;
    s.icon = icon;
    // A negative width is clamped to 0, which means the width is fitted to the title.
    s.width = std::max(0, width);
    segments_.append(s);
    updateGeometry();
    update();
    return segments_.size() - 1;
}

QString SegmentedControl::segmentTitle(int index) const
{
    return index >= 0 && index < segments_.size() ? segments_[index].title : QString();
}

void SegmentedControl::setSegmentTitle(int index, const QString& title)
{
    if (index < 0 || index >= segments_.size()) return;
    segments_[index].title = title;
    updateGeometry();
    update();
}

QString SegmentedControl::segmentToolTip(int index) const
{
    return index >= 0 && index < segments_.size() ? segments_[index].toolTip : QString();
}

void SegmentedControl::setSegmentToolTip(int index, const QString& toolTip)
{
    // A tooltip needs no relayout or repaint; it is read when a ToolTip event arrives.
    if (index >= 0 && index < segments_.size()) segments_[index].toolTip = toolTip;
}

int SegmentedControl::segmentWidth(int index) const
{
    if (index < 0 || index >= segments_.size()) return 0;
    const Segment& s = segments_[index];
    // Example: with width 0 and a title advance of 40, padding of 12 on each side gives 64.
    return s.width > 0 ? s.width : fittedWidth(s);
}

bool SegmentedControl::isSegmentEnabled(int index) const
{
    return index >= 0 && index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::setSegmentEnabled(int index, bool enabled)
{
    if (index < 0 || index >= segments_.size()) return;
    segments_[index].enabled = enabled;
    update();
}

int SegmentedControl::fittedWidth(const Segment& segment) const
{
    int w = fontMetrics().horizontalAdvance(segment.title) + 2 * kTextPadding;
    // An icon segment is at least the icon's width plus padding, even when its title is empty.
    if (!segment.icon.isNull()) w = std::max(w, iconSize_.width() + 2 * kTextPadding);
    return w;
}

bool SegmentedControl::isSelected(int index) const
{
    return index >= 0 && index < segments_.size() && segments_[index].selected;
}

void SegmentedControl::setSelected(int index, bool selected)
{
    if (index < 0 || index >= segments_.size()) return;
    switch (mode_) {
    case SelectionMode::None: return; // nothing stays selected
    case SelectionMode::One:
        if (!selected) return; // a choice is changed by choosing another segment
        // Clearing every other segment keeps at most one segment selected in One mode.
        for (int i = 0; i < segments_.size(); ++i) segments_[i].selected = (i == index);
        break;
    case SelectionMode::Any: segments_[index].selected = selected; break;
    }
    update();
}

int SegmentedControl::selectedIndex() const
{
    for (int i = 0; i < segments_.size(); ++i) {
        if (segments_[i].selected) return i;
    }
    return -1;
}

void SegmentedControl::setIconSize(const QSize& size)
{
    iconSize_ = size;
    updateGeometry();
    update();
}

QSize SegmentedControl::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < segments_.size(); ++i) w += segmentWidth(i);
    // The width is at least 1, so a control with no segments still has a non-empty size.
    return QSize(std::max(w, 1), kHeight);
}

void SegmentedControl::sizeToFit()
{
    resize(sizeHint());
}

QRect SegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= segments_.size()) return QRect();
    int left = 0;
    // A left edge is the sum of the preceding widths, so it is recomputed on each call.
    for (int i = 0; i < index; ++i) left += segmentWidth(i);
    // The band is centred in a taller widget and cut to the height of a shorter one; for example,
    // height 30 gives top 3 and height 24.
    const int top = std::max(0, (height() - kHeight) / 2);
    return QRect(left, top, segmentWidth(index), std::min(height(), kHeight));
}

int SegmentedControl::segmentAt(const QPoint& position) const
{
    for (int i = 0; i < segments_.size(); ++i) {
        if (segmentRect(i).contains(position)) return i;
    }
    return -1;
}

void SegmentedControl::click(int index)
{
    if (!isSegmentEnabled(index)) return;
    // In Any mode a click toggles the segment and otherwise selects it; in None mode setSelected
    // changes nothing, but the signal is still emitted.
    if (mode_ == SelectionMode::Any) setSelected(index, !isSelected(index));
    else setSelected(index, true);
    // The clicked segment becomes the target for the arrow keys and for Space or Return.
    focused_ = index;
    Q_EMIT segmentClicked(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses on a disabled control, get QWidget's default handling.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = segmentAt(event->pos());
    // A press on a disabled segment or on empty space records nothing, so its release clicks
    // nothing.
    if (!isSegmentEnabled(pressed_)) pressed_ = -1;
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = pressed_;
    // pressed_ is cleared first, so the next paint no longer shows the pressed fill.
    pressed_ = -1;
    update();
    // A click counts only when the button goes up over the segment it went down on.
    if (pressed >= 0 && segmentAt(event->pos()) == pressed) click(pressed);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    if (segments_.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Left stops at the first segment and Right at the last.
    case Qt::Key_Left: focused_ = std::max(0, focused_ - 1); update(); break;
    case Qt::Key_Right: focused_ = std::min(int(segments_.size()) - 1, focused_ + 1); update(); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // click() ignores an index outside the segments, because isSegmentEnabled checks the range.
    case Qt::Key_Enter: click(focused_); break;
    // Other keys go to QWidget and return without a repaint.
    default: QWidget::keyPressEvent(event); return;
    }
}

bool SegmentedControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // segmentAt gives -1 over a gap, and segmentToolTip gives an empty string for it.
        const QString tip = segmentToolTip(segmentAt(help->pos()));
        if (tip.isEmpty()) {
            QToolTip::hideText();
            // An empty tip hides any tooltip shown; the event is marked ignored, yet event() still
            // returns true.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    if (segments_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    // The width of the summed segments less 1, with half-pixel offsets, puts the one-pixel outline
    // on pixel centres.
    const int total = sizeHint().width() - 1;
    // The top and height of the band come from segment 0, because all segments share them.
    const QRectF frame(0.5, segmentRect(0).top() + 0.5, total, segmentRect(0).height() - 1);

    QPainterPath outline;
    outline.addRoundedRect(frame, kCorner, kCorner);
    p.fillPath(outline, pal.color(QPalette::Button));

    p.save();
    // Clipping to the outline keeps the square fills of the end segments inside the rounded
    // corners.
    p.setClipPath(outline);
    for (int i = 0; i < segments_.size(); ++i) {
        const Segment& s = segments_[i];
        const QRect r = segmentRect(i);
        QColor fill;
        if (s.selected) fill = pal.color(QPalette::Highlight);
        else if (i == pressed_) fill = pal.color(QPalette::Button).darker(120);
        if (fill.isValid()) p.fillRect(r, fill);
        if (i > 0) {
            p.setPen(pal.color(QPalette::Mid));
            // From the second segment on, a divider runs along each segment's left edge for the
            // height of the frame.
            p.drawLine(QPointF(r.left() + 0.5, frame.top()), QPointF(r.left() + 0.5, frame.bottom()));
        }
        const bool enabled = isEnabled() && s.enabled;
        QColor text = s.selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
        // Text is drawn disabled when either the control or the segment is disabled.
        if (!enabled) text = pal.color(QPalette::Disabled, QPalette::ButtonText);
        // An icon replaces the title: an icon segment draws no text.
        if (!s.icon.isNull()) {
            const QRect iconRect(r.center().x() - iconSize_.width() / 2, r.center().y() - iconSize_.height() / 2,
                                 iconSize_.width(), iconSize_.height());
            s.icon.paint(&p, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        } else {
            p.setPen(text);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, s.title);
        }
        if (hasFocus() && i == focused_) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
            // A dotted ring inset 2.5 pixels marks the keyboard target while the widget has focus.
            p.drawRect(QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5));
        }
    }
    p.restore();
    // The outline is drawn last, after restore() has removed the clip, so the fills and dividers
    // do not cover it.
    p.setPen(pal.color(QPalette::Mid));
    p.drawPath(outline);
}

} // namespace platform
