#pragma once

#include <QString>

// The maker's rights line of the version data. The application object carries it with its version
// data and the About window shows it, so it lives below both.
class ProgramRights {
public:
    static QString Copyright() { return QStringLiteral("\u00A9 2026 Pikselora developers"); }
};
