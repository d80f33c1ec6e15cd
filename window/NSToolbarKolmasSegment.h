#pragma once

#include "window/ToolbarSegmentPair.h"

// The toolbar's companion control: the magnifier toggle and the information toggle of the front
// image window. Shift plays no part here. Both are asked for by signals, which the image window that
// owns the toolbar answers.
class NSToolbarKolmasSegment : public ToolbarSegmentPair {
    Q_OBJECT
public:
    explicit NSToolbarKolmasSegment(QWidget* parent = nullptr);
    void Event_Action(int segment) override;

Q_SIGNALS:
    // The front image window's magnifier (information window) is to be toggled.
    void magnifierToggleRequested();
    void informationToggleRequested();
};
