/*
 * Builds a two-segment toolbar control whose segments run an image window's toolbar actions. The
 * constructor gives each segment its picture, scaled to 18 points, or the first letter of its
 * tooltip when the picture is null, and sends every click to Event_Action. Subclasses call follow
 * to keep each segment's enabled state in step with the followed window's action, and trigger to
 * fire that action on the front image window.
 */
#include "window/ToolbarSegmentPair.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace {
constexpr int kWidth = 71;
constexpr int kHeight = 24;
constexpr int kSegmentWidth = 32;
constexpr int kPictureSide = 18;
} // namespace

ToolbarSegmentPair::ToolbarSegmentPair(const Segment& first, const Segment& second, QWidget* parent)
    : platform::SegmentedControl(platform::SegmentedControl::SelectionMode::None, parent)
{
    setIconSize(QSize(kPictureSide, kPictureSide));
    for (const Segment& s : {first, second}) {
        const bool hasPicture = !s.picture.isNull();
        const QIcon icon = hasPicture ? QIcon(QPixmap::fromImage(s.picture.scaled(
                                                kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)))
                                      : QIcon();
        // A null picture gets an empty icon and the tooltip's first letter as its label; a segment
        // with a picture has no text label.
        const int index = addSegment(hasPicture ? QString() : s.toolTip.left(1), kSegmentWidth, icon);
        setSegmentToolTip(index, s.toolTip);
    }
    setGeometry(0, 0, kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    connect(this, &platform::SegmentedControl::segmentClicked, this, [this](int index) { Event_Action(index); });
}

void ToolbarSegmentPair::trigger(KuvaIkkuna::ToolbarCommand command) const
{
    using C = KuvaIkkuna::ToolbarCommand;
    const KuvaIkkuna* window = KuvaIkkuna::frontImageWindow();
    // Only Open and New fall back to the followed window; followed_ is a QPointer, so it reads
    // null once that window is gone.
    if (!window && (command == C::Open || command == C::New)) window = followed_.data();
    if (!window) return;
    QAction* action = window->toolbarAction(command);
    // A command without an action, or whose action is disabled, does nothing.
    if (action && action->isEnabled()) action->trigger();
}

void ToolbarSegmentPair::follow(int segment, const KuvaIkkuna* window, KuvaIkkuna::ToolbarCommand command)
{
    if (!window) return;
    followed_ = window;
    QAction* action = window->toolbarAction(command);
    if (!action) return;
    setSegmentEnabled(segment, action->isEnabled());
    // The segment follows every later change of the action, not only the state read just above.
    connect(action, &QAction::changed, this, [this, segment, action] { setSegmentEnabled(segment, action->isEnabled()); });
}
