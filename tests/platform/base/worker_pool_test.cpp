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

namespace {

int ownNiceness()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// A job whose first run stands for a long piece of work: it signals that it runs and then holds
// its thread (at most long enough for a test on the old code to fail rather than hang) until the
// job is asked to stop, checking at every step as the decoders do; a later run ends at once. Each
// run reports where it ran. With parts above 1 the long work is split into that many parts
// (WorkerPool::forEach), and the run signals once every part has begun.
struct LongFirstRun {
    explicit LongFirstRun(int parts = 1) : parts(parts) {}
    const int parts;
    std::atomic<int> partsBegun{0};
    std::atomic<int> partsStopped{0};
    struct Run {
        bool background = false;
        int niceness = 0;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Run> runs;

    Run operator()()
    {
        const Run run{WorkerPool::onBackgroundWorker(), ownNiceness(), std::this_thread::get_id()};
        bool first = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            first = runs.empty();
            runs.push_back(run);
        }
        changed.notify_all();
        if (!first) return run;
        // Every part stops when the job is asked to, the parts on helpers too.
        WorkerPool::forEach(parts, parts, [this](int) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                partsBegun.fetch_add(1);
            }
            changed.notify_all();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!platform::JobStop::requested() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (platform::JobStop::requested()) partsStopped.fetch_add(1);
        });
        return run;
    }
    void waitForRuns(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this, count] { return runs.size() >= count && partsBegun.load() >= parts; });
    }
};

// Work that keeps a background worker busy, at its low priority, until released.
class Spinner {
public:
    explicit Spinner(int workers)
    {
        for (int i = 0; i < workers; ++i) {
            jobs_.push_back(WorkerPool::run(
                [this] {
                    started_.fetch_add(1);
                    volatile unsigned sum = 0;
                    while (!released_.load()) sum = sum + 1;
                },
                WorkerPool::Priority::Background));
        }
        while (started_.load() < workers) std::this_thread::yield();
    }
    ~Spinner()
    {
        released_ = true;
        for (auto& job : jobs_) job.future().waitForFinished();
    }

private:
    std::atomic<bool> released_{false};
    std::atomic<int> started_{0};
    std::vector<WorkerPool::Job<void>> jobs_;
};

} // namespace

// The interface waits for a background job that a background worker has begun while the rest of
// the background pool is saturated with lower-priority work: the run on the yielding thread is
// stopped and the job runs again at the waiter's priority (on the waiting thread, or on a normal
// worker that took it first), and ends while the other work still holds every other background
// worker.
TEST_F(WorkerPoolTest, AJobTheInterfaceWaitsForFinishesAtItsPriorityWhileLowerPriorityWorkSaturatesThePool)
{
    LongFirstRun work;
    auto job = WorkerPool::run([&work] { return work(); }, WorkerPool::Priority::Background);
    work.waitForRuns(1);
    ASSERT_TRUE(work.runs.front().background);
    ASSERT_GE(work.runs.front().niceness, 10);
    // Every other background worker spins until the end of the test.
    Spinner spinner(WorkerPool::pool(WorkerPool::Priority::Background)->maxThreadCount() - 1);

    const LongFirstRun::Run ended = job.result();
    EXPECT_FALSE(ended.background);
    EXPECT_EQ(ended.niceness, ownNiceness());
    ASSERT_EQ(work.runs.size(), 2u);
    EXPECT_TRUE(job.isFinished());
}

// Hurried without a wait: a background job that no worker has begun runs on the normal pool while
// every background worker is busy; one that a background worker runs is stopped there, with the
// part a helper runs beside it, and begun again on a normal worker. Readers get the normal run's
// result.
TEST_F(WorkerPoolTest, AHurriedBackgroundJobRunsAgainOnTheNormalPool)
{
    {
        Blocker blocker(WorkerPool::Priority::Background);
        auto queued = WorkerPool::run([] { return ownNiceness(); }, WorkerPool::Priority::Background);
        queued.hurry();
        EXPECT_EQ(queued.future().result(), ownNiceness());
    }

    ASSERT_GE(WorkerPool::pool(WorkerPool::Priority::Background)->maxThreadCount(), 2);
    LongFirstRun work(2);
    auto job = WorkerPool::run([&work] { return work(); }, WorkerPool::Priority::Background);
    work.waitForRuns(1);
    job.hurry();
    job.hurry(); // once is enough: the job runs once more, not twice
    const LongFirstRun::Run ended = job.future().result();
    EXPECT_FALSE(ended.background);
    EXPECT_EQ(ended.niceness, ownNiceness());
    EXPECT_NE(ended.thread, std::this_thread::get_id());
    WorkerPool::waitForIdle();
    ASSERT_EQ(work.runs.size(), 2u);
    EXPECT_TRUE(work.runs.front().background);
    EXPECT_EQ(work.partsStopped.load(), 2);

    // A normal job is not begun again, nor one that has ended.
    std::atomic<int> runs{0};
    auto normal = WorkerPool::run([&runs] { return ++runs; }, WorkerPool::Priority::Normal);
    normal.hurry();
    EXPECT_EQ(normal.result(), 1);
    normal.hurry();
    WorkerPool::waitForIdle();
    EXPECT_EQ(runs.load(), 1);
}

// A thread takes the niceness of the thread that starts it. Normal jobs that a background job
// queues, as many at once as the normal pool has threads (each of them on a thread of its own), all
// run at normal priority: no normal worker is ever started by a yielding background worker.
TEST_F(WorkerPoolTest, NormalJobsThatABackgroundJobQueuesRunAtNormalPriority)
{
    const int threads = WorkerPool::pool(WorkerPool::Priority::Normal)->maxThreadCount();
    const std::vector<int> seen = WorkerPool::run(
                                      [threads] {
                                          std::mutex mutex;
                                          std::condition_variable changed;
                                          int started = 0;
                                          std::vector<WorkerPool::Job<int>> jobs;
                                          for (int i = 0; i < threads; ++i) {
                                              jobs.push_back(WorkerPool::run(
                                                  [&] {
                                                      std::unique_lock<std::mutex> lock(mutex);
                                                      ++started;
                                                      changed.notify_all();
                                                      changed.wait(lock, [&] { return started == threads; });
                                                      return ownNiceness();
                                                  },
                                                  WorkerPool::Priority::Normal));
                                          }
                                          std::vector<int> niceness;
                                          for (const auto& job : jobs) niceness.push_back(job.future().result());
                                          return niceness;
                                      },
                                      WorkerPool::Priority::Background)
                                      .future()
                                      .result();
    ASSERT_EQ(static_cast<int>(seen.size()), threads);
    for (const int niceness : seen) EXPECT_EQ(niceness, ownNiceness());
}
