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

// The tasks queued on the pools and not yet gone (run, or dropped unrun): waitForIdle() and
// shutdown() wait until none is left. Never destroyed.
struct TaskCount {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void add()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++count;
    }
    void remove()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --count;
        }
        changed.notify_all();
    }
    void waitUntilNone()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return count == 0; });
    }
};

TaskCount& taskCount()
{
    static auto* count = new TaskCount();
    return *count;
}

// Starts every thread of the normal pool now, from the calling thread, and keeps them for good. A
// new thread takes the niceness of the thread that starts it, and a pool starts a thread from
// whichever thread queues work when none is idle: a background worker that queued a normal job
// would start a normal worker as yielding as itself, for the rest of its life. So the normal pool's
// threads are all started by a thread that is not a background worker (the background pool is never
// made before this) and never end.
void startEveryThread(QThreadPool* pool)
{
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    struct Barrier {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
    };
    auto barrier = std::make_shared<Barrier>();
    for (int i = 0; i < threads; ++i) {
        // Each holds its thread until every one has begun, so that each begins on a thread of its own.
        pool->start(QRunnable::create([barrier, threads] {
            std::unique_lock<std::mutex> lock(barrier->mutex);
            ++barrier->started;
            barrier->changed.notify_all();
            barrier->changed.wait(lock, [&barrier, threads] { return barrier->started == threads; });
        }));
    }
    std::unique_lock<std::mutex> lock(barrier->mutex);
    barrier->changed.wait(lock, [&barrier, threads] { return barrier->started == threads; });
}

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
    static QThreadPool* pool = [] {
        QThreadPool* made = makePool(WorkerPool::threadCount());
        startEveryThread(made);
        return made;
    }();
    return pool;
}

// Background work is whatever nobody waits for yet: a couple of threads are plenty, and on two
// processors one leaves the other free for the user interface. Made after the normal pool, whose
// threads must not be started by a background worker.
QThreadPool* backgroundPool()
{
    static QThreadPool* pool = [] {
        normalPool();
        QThreadPool* made = makePool(std::clamp(WorkerPool::threadCount() / 2, 1, 2));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return pool;
}

// A task on a pool, counted from its queueing until it has gone. On a thread of the background pool
// the thread yields to the rest of the program from its first background job on (a thread's
// niceness cannot be taken back without privilege, and it never needs to be: the pool's threads run
// nothing else).
class PoolRun : public QRunnable {
public:
    PoolRun(QRunnable* task, bool background) : task_(task), background_(background) { taskCount().add(); }
    ~PoolRun() override
    {
        WorkerPool::takeOver(this);
        delete task_;
        taskCount().remove();
    }
    void run() override
    {
        WorkerPool::takeOver(this);
        if (background_ && !backgroundWorker) {
            ThreadPriority::lowerForBackgroundWork();
            backgroundWorker = true;
        }
        task_->run();
    }

private:
    QRunnable* task_;
    const bool background_;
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
    task->setAutoDelete(false);
    auto* wrapped = new PoolRun(task, target == backgroundPool());
    wrapped->setAutoDelete(true);
    handOver(task);
    handOver(wrapped);
    target->start(wrapped);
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
    // that the program does not wait for work whose result nobody reads any more. A job that ends
    // may still queue another (a background job begun again on the normal pool): it runs, asked to
    // stop too, and is waited for.
    JobStop::setRequested(true);
    backgroundPool()->clear();
    normalPool()->clear();
    taskCount().waitUntilNone();
    JobStop::setRequested(false);
    takeOver(&jobsEnded_);
}

void WorkerPool::waitForIdle()
{
    taskCount().waitUntilNone();
    takeOver(&jobsEnded_);
}

} // namespace platform
