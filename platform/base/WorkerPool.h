#pragma once

#include "platform/base/JobStop.h"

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
// Work somebody waits for never runs at the background pool's priority: a job the interface (or any
// thread that is not a background worker) waits for with Job::wait() runs on the waiting thread when
// no worker has begun it, and a background job that a background worker runs is stopped there and
// begun again at the waiter's priority. Job::hurry() does the same without waiting, for a receiver
// that is told of the end by its watcher.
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
        // Yields to every other thread of the program when processors are scarce. A background job
        // must be one that may stop at any step (JobStop) and be begun again from the start: it
        // changes nothing but its result, since someone who comes to wait for it has it run again
        // at normal priority (Job::hurry).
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

    // A job, its future and where it stands: waiting to be claimed, running, or ended. Whoever
    // claims it first runs it: a worker, or a reader that would otherwise wait for a worker; or drops
    // it (the last of its tasks going unrun, cancel). A background job that someone has come to wait
    // for (hurry) is claimed by threads of normal priority only; when a background worker already
    // runs it, that run is asked to stop, its outcome is thrown away, and the job waits to be claimed
    // again. Where it stands is kept under a standard mutex, which a reader of Job waits on: what the
    // job wrote, its result and its exception among it, is then visibly the reader's (Qt's own wait
    // is invisible to ThreadSanitizer).
    template <class Result, class Function>
    class State {
    public:
        State(Function function, bool background) : function_(std::in_place, std::move(function)), background_(background)
        {
            interface_.reportStarted();
        }
        QFuture<Result> future() { return interface_.future(); }

        // Claims the job for a run on the calling thread; niced tells whether that is a background
        // worker. False when the job runs or has ended, and for a background worker when someone
        // waits for the job.
        bool claim(bool niced)
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (phase_ != Phase::Waiting || (niced && hurried_)) return false;
            phase_ = Phase::Running;
            runsNiced_ = niced;
            return true;
        }
        // Runs the claimed job; false when the run was stopped for someone who waits, and the job
        // waits to be claimed again (the caller queues it on the normal pool).
        bool execute()
        {
            std::optional<Value> value;
            std::exception_ptr error;
            {
                const JobStop::Scope scope(&stop_);
                try {
                    if constexpr (std::is_void_v<Result>) {
                        (*function_)();
                    } else {
                        value.emplace((*function_)());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
            }
            bool again = false;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                again = restart_;
                if (!again) phase_ = Phase::Ending;
            }
            if (again) {
                // What the stopped run made (a part of a picture, with its share of the memory
                // budget) goes before the run that replaces it can begin.
                value.reset();
                error = nullptr;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    restart_ = false;
                    runsNiced_ = false;
                    stop_.store(false, std::memory_order_relaxed);
                    phase_ = Phase::Waiting;
                }
                changed_.notify_all();
                return false;
            }
            if (error) {
                interface_.reportException(CarriedException(error));
            } else if constexpr (!std::is_void_v<Result>) {
                interface_.reportResult(*value);
            }
            value.reset();
            function_.reset(); // what the job holds goes with it, not with the last handle
            finish();
            return true;
        }
        // Drops the job when it waits to be claimed (its readers then get JobDropped): true when
        // dropped.
        bool drop()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (phase_ != Phase::Waiting) return false;
                phase_ = Phase::Ending;
            }
            function_.reset();
            interface_.reportException(CarriedException(std::make_exception_ptr(JobDropped())));
            finish();
            return true;
        }
        // Someone waits for the job from now on (see Job::hurry); true when the caller is to queue
        // it on the normal pool.
        bool hurry()
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!background_ || hurried_) return false;
            hurried_ = true;
            if (phase_ == Phase::Waiting) return true;
            if (phase_ == Phase::Running && runsNiced_) {
                restart_ = true;
                stop_.store(true, std::memory_order_relaxed);
            }
            return false;
        }
        // Returns once the job has ended (true), or once it waits to be claimed by a thread like the
        // caller (false).
        bool waitForEndOrTurn(bool niced)
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this, niced] {
                return phase_ == Phase::Ended || (phase_ == Phase::Waiting && !(niced && hurried_));
            });
            return phase_ == Phase::Ended;
        }
        void addTask()
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++tasks_;
        }
        // A task of the job's goes; when the last one goes while the job waits to be claimed, the
        // job is dropped, so that no reader waits for ever.
        void removeTask()
        {
            bool last = false;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                last = --tasks_ == 0 && phase_ == Phase::Waiting;
            }
            if (last) drop();
        }

    private:
        enum class Phase { Waiting, Running, Ending, Ended };
        using Value = std::conditional_t<std::is_void_v<Result>, char, Result>;

        void finish()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                phase_ = Phase::Ended;
            }
            changed_.notify_all();
            interface_.reportFinished();
        }

        std::optional<Function> function_;
        QFutureInterface<Result> interface_;
        const bool background_;
        // The stop request of the run under way (JobStop::Scope).
        std::atomic<bool> stop_{false};
        std::mutex mutex_;
        std::condition_variable changed_;
        Phase phase_ = Phase::Waiting;
        bool runsNiced_ = false;
        bool hurried_ = false;
        bool restart_ = false;
        int tasks_ = 0;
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
        bool isValid() const { return static_cast<bool>(waitHere_); }
        bool isFinished() const { return future_.isFinished(); }
        // Waits for the job. A job that no worker has started yet runs here, on the calling thread,
        // so a worker that waits for another job never waits for a free worker. A thread that is
        // not a background worker first hurries the job: it never waits for a background worker.
        void wait() const
        {
            if (waitHere_) waitHere_();
            future_.waitForFinished();
        }
        // wait(), then the job's result (or its exception).
        Result result() const
        {
            wait();
            if constexpr (!std::is_void_v<Result>) return future_.result();
        }
        // Someone waits for this job now, though not here (a watcher hears of its end): a
        // background job that no worker has begun moves to the normal pool; one that a background
        // worker runs is asked to stop (JobStop) and is begun again from the start on a normal
        // worker. Its readers get the result of the run that ends. Nothing for a job of the normal
        // pool or one that has ended.
        void hurry() const
        {
            if (hurry_) hurry_();
        }
        // Drops the job when no worker has started it: true when dropped (its readers then get
        // JobDropped), false when it runs or has run.
        bool cancel() const { return dropHere_ && dropHere_(); }

    private:
        friend class WorkerPool;
        mutable QFuture<Result> future_;
        std::function<void()> waitHere_;
        std::function<void()> hurry_;
        std::function<bool()> dropHere_;
    };

    // Runs job() on a worker thread of the pool of that priority.
    template <class Function>
    static Job<std::invoke_result_t<Function>> run(Function job, Priority priority = Priority::Inherit);

    // Runs job(0) .. job(count - 1), at most parallelism at once, on workers of the calling
    // thread's priority and on the calling thread itself, which takes indices too; returns once
    // every index has run. The first exception a job throws is rethrown here, after the rest have
    // run. Never waits for a worker that is busy elsewhere: an index no worker has taken by the time
    // the caller runs out of work runs on the caller. So a job may call forEach again, and any
    // number of callers may wait at once, without a deadlock however few workers there are. The
    // workers that help answer to the caller's JobStop request.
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
    // A runnable of a pool for a job: runs the job when it claims it first. A job has one task on
    // the pool it was given to, and one more on the normal pool for each time it was hurried or
    // begun again.
    template <class Result, class Function>
    class Task : public QRunnable {
    public:
        explicit Task(std::shared_ptr<State<Result, Function>> state) : state_(std::move(state)) { state_->addTask(); }
        ~Task() override
        {
            takeOver(this);
            state_->removeTask();
        }
        void run() override
        {
            takeOver(this);
            if (state_->claim(onBackgroundWorker()) && !state_->execute()) queue(state_, Priority::Normal);
            handOver(&jobsEnded_);
        }

    private:
        std::shared_ptr<State<Result, Function>> state_;
    };

    // Every job that ends hands over to shutdown() and waitForIdle(), which wait for all of them.
    static inline char jobsEnded_ = 0;

    // Queues a task of state's job on the pool of priority.
    template <class Result, class Function>
    static void queue(std::shared_ptr<State<Result, Function>> state, Priority priority)
    {
        submit(new Task<Result, Function>(std::move(state)), priority);
    }
    // Queues task (owned from here on) on the pool of priority.
    static void submit(QRunnable* task, Priority priority);
    // Whether a job of priority, submitted from the calling thread, goes to the background pool.
    static bool isBackground(Priority priority);
};

template <class Function>
WorkerPool::Job<std::invoke_result_t<Function>> WorkerPool::run(Function job, Priority priority)
{
    using Result = std::invoke_result_t<Function>;
    auto state = std::make_shared<State<Result, Function>>(std::move(job), isBackground(priority));
    Job<Result> handle;
    handle.future_ = state->future();
    handle.waitHere_ = [state] {
        // The waiter runs a job that waits to be claimed itself, so a hurried one needs no task.
        const bool niced = onBackgroundWorker();
        if (!niced) state->hurry();
        for (;;) {
            if (state->claim(niced)) {
                if (state->execute()) return;
                queue(state, Priority::Normal);
            }
            if (state->waitForEndOrTurn(niced)) return;
        }
    };
    handle.hurry_ = [state] {
        if (state->hurry()) queue(state, Priority::Normal);
    };
    handle.dropHere_ = [state] { return state->drop(); };
    queue(state, priority);
    return handle;
}

} // namespace platform
