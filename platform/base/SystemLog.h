#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The system log. Lines go to syslog with a "%s" format, so a line's text is never taken as a format;
// control characters are escaped so that a file name cannot forge or break log lines.
class SystemLog {
public:
    // Level 1003 is the framework's warning level; it maps onto LOG_WARNING.
    static constexpr int kWarning = 1003;

    static void write(int level, const QString& line);

    // Test seam: while a sink is set, lines go to it (already escaped) instead of syslog.
    static void setSink(std::function<void(int level, const QString& line)> sink);

    // Control characters as \xNN; everything else unchanged.
    static QString escaped(const QString& line);
};

} // namespace platform
