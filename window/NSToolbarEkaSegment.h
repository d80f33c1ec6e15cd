#pragma once

#include "window/ToolbarSegmentPair.h"

// The toolbar's Open / New control: the Open dialog, or a new empty image window.
class NSToolbarEkaSegment : public ToolbarSegmentPair {
    Q_OBJECT
public:
    explicit NSToolbarEkaSegment(QWidget* parent = nullptr);
    void Event_Action(int segment) override;
    void followWindow(const KuvaIkkuna* window) override;
};
