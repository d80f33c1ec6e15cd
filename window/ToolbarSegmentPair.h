#pragma once

#include "platform/shell/SegmentedControl.h"

#include <QImage>
#include <QString>

namespace platform {
class Window;
}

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

    // The front image window at this moment (the first image window in the window list), or null.
    static platform::Window* frontImageWindow();
};
