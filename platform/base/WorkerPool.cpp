#include "platform/base/WorkerPool.h"

#include "platform/base/JobStop.h"
#include "platform/base/ThreadPriority.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

thread_local bool backgroundWorker = false;

// Never destroyed: a pool's destructor would wait for its threads at exit, after the libraries
// its jobs use may be gone. The program calls shutdown() instead, while everything still stands.
QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool();
    pool->setMaxThreadCount(threads);
    return pool;
}

QThreadPool* normalPool()
{
    static QThreadPool* pool = makePool(WorkerPool::threadCount());
    return pool;
}

// Background work is whatever nobody waits for yet: a couple of threads are plenty, and on two
// processors one leaves the other free for the user interface.
QThreadPool* backgroundPool()
{
    static QThreadPool* pool = makePool(std::clamp(WorkerPool::threadCount() / 2, 1, 2));
    return pool;
}

// Runs a task on a thread of the background pool: the thread yields to the rest of the program from
// its first background job on (a thread's niceness cannot be taken back without privilege, and it
// never needs to be: the pool's threads run nothing else).
class BackgroundRun : public QRunnable {
public:
    explicit BackgroundRun(QRunnable* task) : task_(task) {}
    ~BackgroundRun() override
    {
        WorkerPool::takeOver(this);
        delete task_;
    }
    void run() override
    {
        WorkerPool::takeOver(this);
        if (!backgroundWorker) {
            ThreadPriority::lowerForBackgroundWork();
            backgroundWorker = true;
        }
        task_->run();
    }

private:
    QRunnable* task_;
};

} // namespace

int WorkerPool::threadCount()
{
    return std::max(2, QThread::idealThreadCount());
}

bool WorkerPool::onBackgroundWorker()
{
    return backgroundWorker;
}

QThreadPool* WorkerPool::pool(Priority priority)
{
    if (priority == Priority::Inherit) priority = backgroundWorker ? Priority::Background : Priority::Normal;
    return priority == Priority::Background ? backgroundPool() : normalPool();
}

bool WorkerPool::isBackground(Priority priority)
{
    return pool(priority) == backgroundPool();
}

void WorkerPool::submit(QRunnable* task, Priority priority)
{
    QThreadPool* target = pool(priority);
    if (target == backgroundPool()) {
        task->setAutoDelete(false);
        auto* wrapped = new BackgroundRun(task);
        wrapped->setAutoDelete(true);
        handOver(task);
        handOver(wrapped);
        target->start(wrapped);
    } else {
        task->setAutoDelete(true);
        handOver(task);
        target->start(task);
    }
}

void WorkerPool::forEach(int count, int parallelism, const std::function<void(int)>& job)
{
    if (count <= 0) return;
    // What the caller and its helpers share. A helper that starts after the caller has closed the
    // work touches nothing but this (it may outlive the caller's frame, job among it).
    struct Shared {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable idle;
        bool closed = false;
        int active = 0;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    const std::function<void(int)>* work = &job;
    // The helpers stop when the caller is asked to (its job's own request, see JobStop).
    const std::atomic<bool>* stopRequest = JobStop::current();
    auto drain = [shared, work, count] {
        for (;;) {
            const int index = shared->next.fetch_add(1);
            if (index >= count) return;
            try {
                (*work)(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (!shared->error) shared->error = std::current_exception();
            }
        }
    };

    const int helpers = std::min(count, std::max(1, parallelism)) - 1;
    for (int i = 0; i < helpers; ++i) {
        run(
            [shared, drain, stopRequest] {
                {
                    const std::lock_guard<std::mutex> lock(shared->mutex);
                    if (shared->closed) return;
                    ++shared->active;
                }
                // Only while the caller waits for it: its request lives as long as the caller's job.
                const JobStop::Scope scope(stopRequest);
                drain();
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (--shared->active == 0) shared->idle.notify_all();
            },
            Priority::Inherit);
    }
    drain();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->closed = true;
    // Only helpers that are running are waited for, and they only run indices: they finish.
    shared->idle.wait(lock, [&shared] { return shared->active == 0; });
    if (shared->error) std::rethrow_exception(shared->error);
}

void WorkerPool::shutdown()
{
    // The running jobs are asked to stop at their next step (a decoder's next row or strip), so
    // that the program does not wait for work whose result nobody reads any more.
    JobStop::setRequested(true);
    // A background job may still queue a normal one while it ends: clear and wait until both rest.
    for (int round = 0; round < 2; ++round) {
        backgroundPool()->clear();
        normalPool()->clear();
        backgroundPool()->waitForDone();
        normalPool()->waitForDone();
    }
    JobStop::setRequested(false);
    takeOver(&jobsEnded_);
}

void WorkerPool::waitForIdle()
{
    // Background jobs may queue normal ones: wait for both until neither has anything left.
    do {
        backgroundPool()->waitForDone();
        normalPool()->waitForDone();
    } while (backgroundPool()->activeThreadCount() > 0 || normalPool()->activeThreadCount() > 0);
    takeOver(&jobsEnded_);
}

} // namespace platform
