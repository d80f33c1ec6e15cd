#pragma once

#include "window/ToolbarSegmentPair.h"

// The toolbar's selection control, acting on the front image window: save its crop through the
// image writer in the source's own type with the source's metadata, or remove its crop selection.
// The save is asked for by a signal, which the image window that owns the toolbar answers.
class NSToolbarTokaSegment : public ToolbarSegmentPair {
    Q_OBJECT
public:
    explicit NSToolbarTokaSegment(QWidget* parent = nullptr);
    void Event_Action(int segment) override;

Q_SIGNALS:
    // The front image window's crop is to be saved in the source's own type.
    void saveCropRequested();
};
