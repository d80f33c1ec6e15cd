#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QVector>

namespace platform {

// The screens' metrics; the main screen is the first screen of the screen list.
class Screens {
public:
    // The area left free by panels and docks.
    static QRect availableGeometry();
    static QSize availableSize() { return availableGeometry().size(); }
    // The available area of every screen, the main screen first; none before the application
    // object has learnt its screens. With the test seam set, that one area.
    static QVector<QRect> availableGeometries();
    // Whether a window whose content occupies rect can be reached: its top edge lies on the available
    // area of a screen, at least grip points of it, and not within grip points of that area's bottom.
    // True while no screens are known.
    static bool reaches(const QRect& rect, int grip);
    // Test seam: a fixed available area (an empty rect restores the real one).
    static void setAvailableGeometryOverride(const QRect& area);
    // The frame the window system draws round a top-level window's content (title bar and
    // borders): the largest that a shown window reports; before any window reports one, an
    // estimate of a title bar on window systems that decorate windows; none where windows have no
    // frame (the offscreen platform).
    static QMargins frameMargins();
    // Test seam: fixed frame margins; restoreFrameMargins() returns to the reported ones.
    static void setFrameMarginsOverride(const QMargins& margins);
    static void restoreFrameMargins();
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
