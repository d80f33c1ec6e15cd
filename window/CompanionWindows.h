#pragma once

#include <QRect>

#include <cstdint>

class InfoIkkuna;
class KuvaIkkuna;
class SuurennusIkkuna;

namespace platform {
class Window;
}

// The companion windows of image windows: finding an image window's magnifier and information
// window through the window list, the two toggles that open and close them, and the rule by which
// a new companion is sized and placed. Positions are content-area points on the desktop.
class CompanionWindows {
public:
    // A companion's saved geometry; 0 means nothing was saved.
    struct Saved {
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::int64_t top = 0;
        std::int64_t left = 0;
    };

    // The first magnifier (information window) in the window list, front to back, whose
    // back-reference is owner; null when there is none. Hidden windows count.
    static SuurennusIkkuna* magnifierOf(const KuvaIkkuna* owner);
    static InfoIkkuna* informationOf(const KuvaIkkuna* owner);

    // The magnifier toggle on owner. With centred, a new magnifier keeps its design size and is
    // centred on the main screen instead of taking the saved geometry.
    static void toggleMagnifier(KuvaIkkuna* owner, bool centred);
    // The information toggle on owner.
    static void toggleInformation(KuvaIkkuna* owner);

    // The placement rule: a saved width and height above 0 are taken; a saved top and left above
    // 30 are taken, else the window is centred on that axis within the main screen's available
    // area (with its size after the first two steps).
    static void place(platform::Window* companion, const Saved& saved);
    // Centres the window on the main screen's available area, at its current size.
    static void centre(platform::Window* companion);
    // Where the rule puts a window of size (width, height) within area, for the tests of the rule.
    static QRect placement(const Saved& saved, int width, int height, const QRect& area);

    // The saved geometry of the companions, as the preferences hold it.
    static Saved savedMagnifierGeometry();
    static Saved savedInformationGeometry();

private:
    // Shows a new companion without taking the focus; its image window stays the front window.
    static void showBeside(platform::Window* companion, KuvaIkkuna* owner);
};
