#pragma once

// Timing helpers shared by the benchmark programs.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time of one run of an outside program in milliseconds, or -1 when it failed.
inline double runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    const Clock::time_point start = Clock::now();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double ms = millisecondsSince(start);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1.0;
    }
    return ms;
}

// The middle value (the upper one of the two middle values when their number is even).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace bench
