#pragma once

namespace platform {

// The state of the pointer's buttons at this moment, asked of the window system rather than taken
// from the last event. On X11 the server is asked directly: while the window manager drags or
// resizes a window it holds the pointer, and the application's own record of the buttons stays
// empty until the drag has ended.
class PointerButtons {
public:
    // True while any button of the pointer is held down.
    static bool anyDown();
    // Test seam: force the state (1 down, 0 up; -1 restores the real state).
    static void setOverride(int state);
};

} // namespace platform
