// The termination signals: the first asks for the quit sequence, a second ends the process at once,
// and the descriptors behind them do not leak into programs the process starts. Each case runs in a
// child process of its own, since it changes the process's signal handling.
#include "platform/base/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using platform::TerminationSignals;

namespace {

// Socket descriptors the process holds now.
QSet<int> openSockets()
{
    QSet<int> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, static_cast<int>(n)).startsWith("socket:")) sockets.insert(name.toInt());
    }
    return sockets;
}

void waitUntil(const bool& flag)
{
    while (!flag) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(TerminationSignalsDeathTest, ASecondSignalWhileQuittingEndsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            int calls = 0;
            bool asked = false;
            TerminationSignals::install([&] {
                ++calls;
                asked = true;
            });
            ::raise(SIGINT);
            waitUntil(asked);  // the quit sequence began, and stalls here
            ::raise(SIGINT);
            std::_Exit(calls == 1 ? 3 : 4);  // reached only when the second signal was swallowed
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST(TerminationSignalsDeathTest, AnotherKindOfSignalAlsoEndsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            bool asked = false;
            TerminationSignals::install([&] { asked = true; });
            ::raise(SIGTERM);
            waitUntil(asked);
            ::raise(SIGHUP);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

TEST(TerminationSignalsDeathTest, ItsSocketsAreClosedOnExec)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const QSet<int> before = openSockets();
            TerminationSignals::install([] {});
            const QSet<int> added = openSockets() - before;
            int leaking = 0;
            for (int fd : added)
                if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++leaking;
            std::_Exit(added.size() == 2 && leaking == 0 ? 0 : 10 + leaking);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
