#pragma once

#include "platform/shell/SegmentedControl.h"
#include "window/KuvaIkkuna.h"

#include <QImage>
#include <QPointer>
#include <QString>

// A toolbar control of two momentary picture segments, 71 x 24 points, each segment 32 points
// wide with an 18 x 18 picture and a tooltip. A click on a segment runs Event_Action with its index.
// A picture that the resources lack leaves its segment with the first letter of its tooltip, so
// the segment can still be seen and used.
class ToolbarSegmentPair : public platform::SegmentedControl {
    Q_OBJECT
public:
    struct Segment {
        QImage picture;
        QString toolTip;
    };

    ToolbarSegmentPair(const Segment& first, const Segment& second, QWidget* parent = nullptr);

    // Runs the command of segment 0 or 1; other values do nothing.
    virtual void Event_Action(int segment) = 0;

    // Each segment is enabled while the action of its command in window (the window whose toolbar
    // holds the control) is.
    virtual void followWindow(const KuvaIkkuna* window) = 0;

protected:
    // Triggers the front image window's action for command, if it is enabled. Open and New work at
    // application level: with no image window in the list they use the followed window's action.
    void trigger(KuvaIkkuna::ToolbarCommand command) const;
    void follow(int segment, const KuvaIkkuna* window, KuvaIkkuna::ToolbarCommand command);

private:
    QPointer<const KuvaIkkuna> followed_;
};
