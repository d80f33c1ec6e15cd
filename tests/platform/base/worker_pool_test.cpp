#include "platform/base/WorkerPool.h"

#include "platform/base/Exceptions.h"
#include "support/PoolBlocker.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::WorkerPool;

namespace {

using Blocker = testenv::PoolBlocker;

class WorkerPoolTest : public ::testing::Test {
protected:
    void TearDown() override { WorkerPool::waitForIdle(); }
};

TEST_F(WorkerPoolTest, AJobsResultAndItsExceptionReachTheReaderUnchanged)
{
    EXPECT_EQ(WorkerPool::run([] { return 42; }).result(), 42);

    QFuture<int> failing = WorkerPool::run([]() -> int { throw platform::IOException(QStringLiteral("disk gone"), 5); });
    try {
        failing.result();
        FAIL() << "the job's exception was not thrown";
    } catch (const platform::IOException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("disk gone"));
        EXPECT_EQ(e.errorNumber(), 5);
    }

    auto failingVoid = WorkerPool::run([] { throw std::bad_alloc(); });
    EXPECT_THROW(failingVoid.wait(), std::bad_alloc);
}

TEST_F(WorkerPoolTest, AWatcherDeliversTheResultOnTheUserInterfaceThread)
{
    QFutureWatcher<QThread*> watcher;
    QThread* deliveredOn = nullptr;
    QObject::connect(&watcher, &QFutureWatcher<QThread*>::finished, [&] { deliveredOn = QThread::currentThread(); });
    QSignalSpy finished(&watcher, &QFutureWatcher<QThread*>::finished);
    watcher.setFuture(WorkerPool::run([] { return QThread::currentThread(); }));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_NE(watcher.result(), QThread::currentThread());
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST_F(WorkerPoolTest, ForEachRunsEveryIndexOnceAndRethrowsTheFirstFailureAfterTheRest)
{
    for (const int parallelism : {1, 2, 8, 64}) {
        std::vector<std::atomic<int>> runs(100);
        WorkerPool::forEach(100, parallelism, [&](int i) { ++runs[i]; });
        for (int i = 0; i < 100; ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i << " at parallelism " << parallelism;
    }

    std::atomic<int> ran{0};
    EXPECT_THROW(WorkerPool::forEach(20, 4,
                                     [&](int i) {
                                         ++ran;
                                         if (i == 3) throw platform::IOException(QStringLiteral("band 3"));
                                     }),
                 platform::IOException);
    EXPECT_EQ(ran.load(), 20);
}

// What a job wrote without a lock of its own is its reader's once the reader has waited for the job,
// or for every job (ThreadSanitizer checks that the hand-overs are seen).
TEST_F(WorkerPoolTest, WhatAJobWroteIsTheReadersAfterTheWait)
{
    std::vector<int> written(1000, 0);
    std::atomic<bool> taken{false};
    auto job = WorkerPool::run([&written, &taken] {
        taken = true;
        for (int i = 0; i < 1000; ++i) written[static_cast<std::size_t>(i)] = i;
    });
    // A worker runs it, not the waiting reader.
    while (!taken) std::this_thread::yield();
    job.wait();
    EXPECT_EQ(written[999], 999);

    std::vector<int> unwatched(1000, 0);
    WorkerPool::run([&unwatched] { unwatched.assign(1000, 7); }, WorkerPool::Priority::Background);
    WorkerPool::waitForIdle();
    EXPECT_EQ(unwatched[500], 7);

    std::vector<int> beforeShutdown(10, 0);
    WorkerPool::run([&beforeShutdown] { beforeShutdown.assign(10, 3); });
    WorkerPool::shutdown();
    // Run or dropped: either way nothing touches it any more.
    EXPECT_TRUE(beforeShutdown[0] == 0 || beforeShutdown[0] == 3);
    beforeShutdown.clear();
}

TEST_F(WorkerPoolTest, ForEachFinishesOnTheCallerWhenEveryWorkerIsBusy)
{
    Blocker blocker(WorkerPool::Priority::Normal);
    std::set<std::thread::id> threads;
    std::mutex mutex;
    WorkerPool::forEach(16, 8, [&](int) {
        const std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(WorkerPoolTest, NestedForEachFromEveryWorkerAtOnceNeverDeadlocks)
{
    // Every worker of the pool runs a job that itself spreads work over the pool and waits for it.
    const int outer = WorkerPool::pool(WorkerPool::Priority::Normal)->maxThreadCount() * 2;
    std::atomic<int> inner{0};
    std::vector<QFuture<void>> jobs;
    for (int i = 0; i < outer; ++i) {
        jobs.push_back(WorkerPool::run([&inner] {
            WorkerPool::forEach(8, 8, [&inner](int) { WorkerPool::forEach(4, 4, [&inner](int) { ++inner; }); });
        }));
    }
    for (auto& job : jobs) job.waitForFinished();
    EXPECT_EQ(inner.load(), outer * 8 * 4);
}

TEST_F(WorkerPoolTest, ShutdownDropsQueuedJobsAndTheirReadersLearnIt)
{
    auto blocker = std::make_unique<Blocker>(WorkerPool::Priority::Background);
    std::atomic<bool> ran{false};
    QFuture<int> queued = WorkerPool::run(
        [&ran] {
            ran = true;
            return 1;
        },
        WorkerPool::Priority::Background);
    // The busy workers are let go once the queued job has been dropped (or, should it never be, after
    // a while, so that the test fails instead of hanging).
    std::thread releaser([&blocker, queued] {
        for (int i = 0; i < 10000 && !queued.isFinished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        blocker->release();
    });
    WorkerPool::shutdown();
    releaser.join();
    EXPECT_THROW(queued.result(), WorkerPool::JobDropped);
    EXPECT_FALSE(ran.load());
    // The pools take new work after a shutdown.
    EXPECT_EQ(WorkerPool::run([] { return 7; }, WorkerPool::Priority::Background).result(), 7);
}

TEST_F(WorkerPoolTest, AReaderRunsAJobNoWorkerHasStartedAndCanDropOne)
{
    Blocker blocker(WorkerPool::Priority::Background);
    // Every background worker is busy: the reader runs the job itself instead of waiting.
    auto job = WorkerPool::run([] { return std::this_thread::get_id(); }, WorkerPool::Priority::Background);
    EXPECT_EQ(job.result(), std::this_thread::get_id());

    std::atomic<bool> ran{false};
    auto dropped = WorkerPool::run([&ran] { ran = true; }, WorkerPool::Priority::Background);
    EXPECT_TRUE(dropped.cancel());
    EXPECT_THROW(dropped.wait(), WorkerPool::JobDropped);
    blocker.release();
    WorkerPool::waitForIdle();
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(job.cancel());
}

TEST_F(WorkerPoolTest, BackgroundJobsYieldAndTheirOwnJobsStayInTheBackground)
{
    struct Seen {
        bool background;
        int niceness;
        bool nestedBackground;
    };
    const Seen seen = WorkerPool::run(
                          [] {
                              const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
                              const bool nested = WorkerPool::run([] { return WorkerPool::onBackgroundWorker(); }).result();
                              return Seen{WorkerPool::onBackgroundWorker(), ::getpriority(PRIO_PROCESS, tid), nested};
                          },
                          WorkerPool::Priority::Background)
                          .future()
                          .result();
    EXPECT_TRUE(seen.background);
    EXPECT_GE(seen.niceness, 10);
    EXPECT_TRUE(seen.nestedBackground);
    EXPECT_FALSE(
        WorkerPool::run([] { return WorkerPool::onBackgroundWorker(); }, WorkerPool::Priority::Normal).future().result());
}

} // namespace
