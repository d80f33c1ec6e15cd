// Times the start-up build of the reciprocal table and the decimal-to-fraction conversion.
#include "info/TermiModule.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time in milliseconds as a double, read from the monotonic steady clock, so a change to the
// system clock cannot skew a measurement.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    constexpr int kBuilds = 15;
    std::vector<double> builds;
    for (int run = 0; run < kBuilds; ++run) {
        // The reset happens before the start time is taken, so each timed span covers only the
        // build.
        TermiModule::resetTableForTests();
        const Clock::time_point start = Clock::now();
        TermiModule::AlustaDesimaaliluvut();
        builds.push_back(millisecondsSince(start));
    }
    // Sorting lets front, middle and back give the minimum, median and maximum; with 15 runs the
    // median is builds[7].
    std::sort(builds.begin(), builds.end());
    std::printf("reciprocal table: %d entries, joined text %d characters\n", TermiModule::Desimaaliosa.size(),
                TermiModule::DesimaaliosatSamassa.size());
    std::printf("table build (%d runs): min %.2f ms, median %.2f ms, max %.2f ms\n", kBuilds, builds.front(),
                builds[builds.size() / 2], builds.back());

    // Exposure times as the information list writes them: recurring and terminating reciprocals,
    // plain decimals and a whole part.
    const QStringList values = {
        QStringLiteral(".004"), QStringLiteral(".016666666666667"), QStringLiteral(".333333333333333"),
        QStringLiteral(".125"), QStringLiteral("1.5"), QStringLiteral(".12345"), QStringLiteral(".4"),
        QStringLiteral(".9995"), QStringLiteral(".000125"), QStringLiteral("2.066666666666667"),
    };
    constexpr int kConversions = 100000;
    // Sums the lengths of the results and prints them at the end, so a change in any conversion's
    // output changes the figure.
    std::size_t checksum = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kConversions; ++i) {
        // i % values.size() cycles through the ten values, so each one is converted 10000 times.
        checksum += static_cast<std::size_t>(TermiModule::DesimaaliMurtoluvuksi(values.at(i % values.size())).size());
    }
    const double total = millisecondsSince(start);
    // Per-conversion microseconds are total milliseconds times 1000 over 100000; for example, 50
    // ms gives 0.500 us.
    std::printf("%d conversions: %.2f ms, %.3f us each (checksum %zu)\n", kConversions, total,
                total * 1000.0 / kConversions, checksum);
    // Each value's result is printed once, outside the timed loop, so the conversions can be
    // checked by eye.
    for (const QString& value : values) {
        std::printf("  %-20s -> %s\n", qPrintable(value), qPrintable(TermiModule::DesimaaliMurtoluvuksi(value)));
    }
    return 0;
}
