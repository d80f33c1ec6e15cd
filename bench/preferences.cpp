// What a window move costs in preference writes: the two position writes of one move event, as the
// image window makes them, and the one disk write that a burst of moves ends in. Prints medians.
#include "BenchTiming.h"

#include "platform/base/PreferenceStore.h"
#include "services/Settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir config;
    platform::PreferenceStore::setFilePathOverride(config.path() + QStringLiteral("/Pikselora.ini"));

    // The file holds every key, as after a few runs.
    for (const Settings::Entry& e : Settings::table()) {
        platform::PreferenceStore::writeText(QString::fromLatin1(e.name), QString::fromLatin1(e.defaultText));
    }
    platform::PreferenceStore::flush();

    std::vector<double> moves;
    std::vector<double> flushes;
    for (int burst = 0; burst < 20; ++burst) {
        for (int i = 0; i < 50; ++i) {
            const bench::Clock::time_point start = bench::Clock::now();
            Settings::setWholeNumber(Settings::Key::IkkunaTop, 100 + i);
            Settings::setWholeNumber(Settings::Key::IkkunaLeft, 200 + i);
            moves.push_back(bench::millisecondsSince(start));
        }
        const bench::Clock::time_point start = bench::Clock::now();
        platform::PreferenceStore::flush();
        flushes.push_back(bench::millisecondsSince(start));
    }
    std::printf("one move event's writes: median %.1f us (each write used to write the file)\n", bench::median(moves) * 1000.0);
    std::printf("the disk write at the end of a burst: median %.1f ms\n", bench::median(flushes));
    return 0;
}
