/*
 * Escapes each line's control characters, then hands it to the test sink when one is set, or else
 * to syslog, opening the log once on the first line that reaches it.
 */
#include "platform/base/SystemLog.h"

#include <syslog.h>

namespace platform {

namespace {
// One sink for all callers; while it holds an empty function, lines go to syslog.
std::function<void(int, const QString&)>& sinkSlot()
{
    static std::function<void(int, const QString&)> sink;
    return sink;
}

int priorityFor(int level)
{
    // Level 1003 and above become LOG_WARNING, anything lower LOG_NOTICE; 1002 is a notice.
    if (level >= SystemLog::kWarning) return LOG_WARNING;
    return LOG_NOTICE;
}
} // namespace

QString SystemLog::escaped(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const ushort u = c.unicode();
        // C0 controls, DEL and C1 controls become four characters in lowercase hex: ESC (0x1b) is
        // written "\x1b".
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

void SystemLog::write(int level, const QString& line)
{
    const QString safe = escaped(line);
    if (sinkSlot()) {
        sinkSlot()(level, safe);
        return;
    }
    static bool opened = false;
    if (!opened) {
        openlog("pikselora", LOG_PID, LOG_USER);
        opened = true;
    }
    const QByteArray utf8 = safe.toUtf8();
    syslog(priorityFor(level), "%s", utf8.constData());
}

void SystemLog::setSink(std::function<void(int, const QString&)> sink)
{
    sinkSlot() = std::move(sink);
}

} // namespace platform
