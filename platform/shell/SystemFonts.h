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
};

} // namespace platform
