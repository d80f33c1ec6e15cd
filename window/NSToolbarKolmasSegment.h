#pragma once

#include "window/ToolbarSegmentPair.h"

// The toolbar's companion control: the magnifier toggle and the information toggle of the front
// image window. Shift plays no part here.
class NSToolbarKolmasSegment : public ToolbarSegmentPair {
    Q_OBJECT
public:
    explicit NSToolbarKolmasSegment(QWidget* parent = nullptr);
    void Event_Action(int segment) override;
    void followWindow(const KuvaIkkuna* window) override;
};
