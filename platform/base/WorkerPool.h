#pragma once

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define PIKSELORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PIKSELORA_THREAD_SANITIZER 1
#endif
#endif
#ifdef PIKSELORA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

class QThreadPool;

namespace platform {

// The program's one mechanism for work off the user-interface thread: two bounded QThreadPools, one
// for work somebody is waiting for (a decode for the first paint, the bands of a sharpen, strips of
// a save) and one, at a lower scheduling priority, for work nobody waits for yet (the whole picture
// behind a reduced first look, a table for a later window). Every job hands back a Job: its QFuture
// for a receiver on the user-interface thread to watch with a QFutureWatcher of its own, and a wait
// for a caller that needs the result now.
//
// What a job throws comes out of Job::result() / wait() and QFuture::result() / waitForFinished()
// unchanged (the same exception type), as if the job had run in the caller.
//
// Before the program ends, shutdown() drops the jobs that have not started and waits for the running
// ones: no job outlives the libraries and the application object it uses. While it waits, it raises
// JobStop's request, at which long jobs (the decoders' rows and strips) end early.
class WorkerPool {
public:
    enum class Priority {
        // Someone waits for the result now.
        Normal,
        // Yields to every other thread of the program when processors are scarce.
        Background,
        // The priority of the thread that submits: a job started from a background job is a
        // background job too.
        Inherit,
    };

    // What a job that was dropped before it ran throws at its reader.
    class JobDropped : public std::runtime_error {
    public:
        JobDropped() : std::runtime_error("The job was dropped before it ran") {}
    };

private:
    // An exception carried from a worker to the future's reader, where raise() throws it again.
    class CarriedException : public QException {
    public:
        explicit CarriedException(std::exception_ptr error) : error_(std::move(error)) {}
        void raise() const override { std::rethrow_exception(error_); }
        CarriedException* clone() const override { return new CarriedException(*this); }

    private:
        std::exception_ptr error_;
    };

    // A job and its future. Whoever claims it first runs it: a worker, or a reader that would
    // otherwise wait for a worker; or drops it (shutdown, cancel). Its end is also told through a
    // standard mutex, which a reader of Job waits on: what the job wrote, its result and its
    // exception among it, is then visibly the reader's (Qt's own wait is invisible to
    // ThreadSanitizer).
    template <class Result, class Function>
    class State {
    public:
        explicit State(Function function) : function_(std::in_place, std::move(function)) { interface_.reportStarted(); }
        QFuture<Result> future() { return interface_.future(); }
        bool claim() { return !claimed_.exchange(true); }
        void execute()
        {
            try {
                if constexpr (std::is_void_v<Result>) {
                    (*function_)();
                } else {
                    interface_.reportResult((*function_)());
                }
            } catch (...) {
                interface_.reportException(CarriedException(std::current_exception()));
            }
            function_.reset(); // what the job holds goes with it, not with the last handle
            finish();
        }
        void drop()
        {
            function_.reset();
            interface_.reportException(CarriedException(std::make_exception_ptr(JobDropped())));
            finish();
        }
        // Returns once the job has run or been dropped.
        void waitUntilDone()
        {
            std::unique_lock<std::mutex> lock(doneMutex_);
            doneChanged_.wait(lock, [this] { return done_; });
        }

    private:
        void finish()
        {
            {
                const std::lock_guard<std::mutex> lock(doneMutex_);
                done_ = true;
            }
            doneChanged_.notify_all();
            interface_.reportFinished();
        }

        std::optional<Function> function_;
        QFutureInterface<Result> interface_;
        std::atomic<bool> claimed_{false};
        std::mutex doneMutex_;
        std::condition_variable doneChanged_;
        bool done_ = false;
    };

public:
    // A job handed to the pool.
    template <class Result>
    class Job {
    public:
        Job() = default;
        // The future, for a QFutureWatcher; its result() waits for a worker like any QFuture.
        QFuture<Result> future() const { return future_; }
        operator QFuture<Result>() const { return future_; }
        bool isValid() const { return static_cast<bool>(runHere_); }
        bool isFinished() const { return future_.isFinished(); }
        // Waits for the job. A job that no worker has started yet runs here, on the calling thread,
        // so a worker that waits for another job never waits for a free worker.
        void wait() const
        {
            if (runHere_) runHere_();
            if (waitUntilDone_) waitUntilDone_();
            future_.waitForFinished();
        }
        // wait(), then the job's result (or its exception).
        Result result() const
        {
            wait();
            if constexpr (!std::is_void_v<Result>) return future_.result();
        }
        // Drops the job when no worker has started it: true when dropped (its readers then get
        // JobDropped), false when it runs or has run.
        bool cancel() const { return dropHere_ && dropHere_(); }

    private:
        friend class WorkerPool;
        mutable QFuture<Result> future_;
        std::function<bool()> runHere_;
        std::function<bool()> dropHere_;
        std::function<void()> waitUntilDone_;
    };

    // Runs job() on a worker thread of the pool of that priority.
    template <class Function>
    static Job<std::invoke_result_t<Function>> run(Function job, Priority priority = Priority::Inherit);

    // Runs job(0) .. job(count - 1), at most parallelism at once, on workers of the calling
    // thread's priority and on the calling thread itself, which takes indices too; returns once
    // every index has run. The first exception a job throws is rethrown here, after the rest have
    // run. Never waits for a worker that is busy elsewhere: an index no worker has taken by the time
    // the caller runs out of work runs on the caller. So a job may call forEach again, and any
    // number of callers may wait at once, without a deadlock however few workers there are.
    static void forEach(int count, int parallelism, const std::function<void(int)>& job);

    // How many jobs of the normal pool may run at once: one per processor.
    static int threadCount();
    // Whether the calling thread is a worker of the background pool.
    static bool onBackgroundWorker();

    // Drops the jobs that have not started and waits for the running ones, asking them to stop
    // (JobStop) meanwhile; new jobs are still taken afterwards, with the request lowered again (tests
    // start afresh). Called by the program before the application object goes.
    static void shutdown();
    // Waits until no job is queued or running (tests, between cases).
    static void waitForIdle();

    // Qt's pool hands a task to a worker under a mutex of its own, which ThreadSanitizer does not
    // see (Qt is not built for it): the pool names that hand-over to it itself, from the thread that
    // queues a task to the one that runs or deletes it. Nothing in other builds.
    static void handOver(void* task)
    {
#ifdef PIKSELORA_THREAD_SANITIZER
        __tsan_release(task);
#else
        (void)task;
#endif
    }
    static void takeOver(void* task)
    {
#ifdef PIKSELORA_THREAD_SANITIZER
        __tsan_acquire(task);
#else
        (void)task;
#endif
    }

    // The pools themselves (for tests that fill them).
    static QThreadPool* pool(Priority priority);

private:
    // The runnable a pool holds: runs its state when it claims it first; a runnable the pool drops
    // unrun drops its job, so that no reader waits for ever.
    template <class Result, class Function>
    class Task : public QRunnable {
    public:
        explicit Task(std::shared_ptr<State<Result, Function>> state) : state_(std::move(state)) {}
        ~Task() override
        {
            takeOver(this);
            if (state_->claim()) state_->drop();
        }
        void run() override
        {
            takeOver(this);
            if (state_->claim()) state_->execute();
            handOver(&jobsEnded_);
        }

    private:
        std::shared_ptr<State<Result, Function>> state_;
    };

    // Every job that ends hands over to shutdown() and waitForIdle(), which wait for all of them.
    static inline char jobsEnded_ = 0;

    // Queues task (owned from here on) on the pool of priority.
    static void submit(QRunnable* task, Priority priority);
};

template <class Function>
WorkerPool::Job<std::invoke_result_t<Function>> WorkerPool::run(Function job, Priority priority)
{
    using Result = std::invoke_result_t<Function>;
    auto state = std::make_shared<State<Result, Function>>(std::move(job));
    Job<Result> handle;
    handle.future_ = state->future();
    handle.runHere_ = [state] {
        if (!state->claim()) return false;
        state->execute();
        return true;
    };
    handle.dropHere_ = [state] {
        if (!state->claim()) return false;
        state->drop();
        return true;
    };
    handle.waitUntilDone_ = [state] { state->waitUntilDone(); };
    submit(new Task<Result, Function>(state), priority);
    return handle;
}

} // namespace platform
