/*
 * The constructor queues one job per thread of the pool and returns only once every job has
 * counted itself in started_. Each job then sleeps on changed_ until release() sets released_.
 * release() waits for every job before returning, and the destructor calls it.
 */
#pragma once

// Holds every worker of one of the pools busy until released, so that a test sees what happens
// when no worker is free.

#include "platform/base/WorkerPool.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace testenv {

class PoolBlocker {
public:
    explicit PoolBlocker(platform::WorkerPool::Priority priority)
    {
        const int threads = platform::WorkerPool::pool(priority)->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            jobs_.push_back(platform::WorkerPool::run(
                [this] {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ++started_;
                    changed_.notify_all();
                    // The predicate keeps the job asleep through spurious wake-ups and through the
                    // notify_all calls of jobs that start after it.
                    changed_.wait(lock, [this] { return released_; });
                },
                priority));
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // Without this wait, a test could begin before every worker is taken.
        changed_.wait(lock, [this, threads] { return started_ == threads; });
    }
    ~PoolBlocker() { release(); }
    PoolBlocker(const PoolBlocker&) = delete;
    PoolBlocker& operator=(const PoolBlocker&) = delete;

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        for (auto& job : jobs_) job.wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
    std::vector<platform::WorkerPool::Job<void>> jobs_;
};

} // namespace testenv
