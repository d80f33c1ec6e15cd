#pragma once

#include <QRect>
#include <QSize>

namespace platform {

// The main screen's metrics (the first screen of the screen list).
class Screens {
public:
    // The area left free by panels and docks.
    static QRect availableGeometry();
    static QSize availableSize() { return availableGeometry().size(); }
    // Test seam: a fixed available area (an empty rect restores the real one).
    static void setAvailableGeometryOverride(const QRect& area);
};

// Keyboard modifier state at this moment.
class Keyboard {
public:
    static bool shiftDown();
    static bool altDown();
    // Test seam: force the modifier state (-1 restores the real state).
    static void setShiftOverride(int state);
    static void setAltOverride(int state);
};

} // namespace platform
