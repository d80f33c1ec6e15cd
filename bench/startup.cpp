// Start-up to the first window shown, in process, under the offscreen platform (set
// QT_QPA_PLATFORM=offscreen yourself to measure without a display). Prints the median of the runs.
#include "app/App.h"
#include "platform/base/PreferenceStore.h"
#include "platform/shell/WindowList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    // Offscreen is used only when the variable is unset, so a platform the user has chosen stands.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // The preference file is redirected into a temporary folder before anything reads it, so the
    // runs neither read nor change the user's own preferences.
    platform::PreferenceStore::setFilePathOverride(config.path() + QStringLiteral("/Pikselora.ini"));
    QElapsedTimer process;
    process.start();
    QApplication application(argc, argv);
    // Start-up of the framework itself is timed from before the application's construction to
    // after it, and is kept out of the runs below.
    const qint64 framework = process.nsecsElapsed();

    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        App::Startup();
        QWidget* first = platform::WindowList::instance().at(0);
        // A run fails when the window list holds no first window, or when that window is not
        // exposed within 5000 ms.
        if (!first || !QTest::qWaitForWindowExposed(first, 5000)) {
            std::fprintf(stderr, "the first window did not show\n");
            return 1;
        }
        runs.push_back(t.nsecsElapsed() / 1e6);
        App::Shutdown();
        // Events queued by the shutdown are handled before the next run starts.
        QApplication::processEvents();
    }
    std::sort(runs.begin(), runs.end());
    std::printf("framework start: %.1f ms\n", framework / 1e6);
    std::printf("start-up to first window shown: min %.1f ms, median %.1f ms (target well under 250 ms)\n",
                runs.front(), runs[runs.size() / 2]);
    return 0;
}
