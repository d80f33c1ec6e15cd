#pragma once

#include "window/ToolbarSegmentPair.h"

// The toolbar's selection control, acting on the front image window: save its crop through the
// image writer in the source's own type with the source's metadata, or remove its crop selection.
class NSToolbarTokaSegment : public ToolbarSegmentPair {
    Q_OBJECT
public:
    explicit NSToolbarTokaSegment(QWidget* parent = nullptr);
    void Event_Action(int segment) override;
    void followWindow(const KuvaIkkuna* window) override;
};
