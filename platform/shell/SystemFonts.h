#pragma once

#include <QFont>

namespace platform {

// The framework's font roles.
class SystemFonts {
public:
    // "System": the application's regular font.
    static QFont system();
    // "SmallSystem": about 85 % of the regular size (11 of 13).
    static QFont smallSystem();
    // Loads the system's font configuration (fontconfig's configuration files and font caches),
    // which the first drawing of text otherwise loads on the calling thread. Safe on any thread,
    // also while the framework loads it itself; a second call costs nothing.
    static void loadConfiguration();
};

} // namespace platform
