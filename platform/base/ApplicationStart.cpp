/*
 * Keeps one process-wide pending flag and a waiter count behind a mutex. expect sets the flag and
 * made clears it. waitUntilMade blocks on the condition variable until the flag clears or JobStop
 * asks work to stop.
 */
#include "platform/base/ApplicationStart.h"

#include "platform/base/JobStop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
struct State {
    std::mutex mutex;
    std::condition_variable made;
    bool pending = false;
    int waiting = 0;
};

// Never destroyed: a worker may still ask at exit.
State& state()
{
    static auto* s = new State();
    return *s;
}
} // namespace

void ApplicationStart::expect()
{
    const std::lock_guard<std::mutex> lock(state().mutex);
    state().pending = true;
}

void ApplicationStart::made()
{
    {
        const std::lock_guard<std::mutex> lock(state().mutex);
        state().pending = false;
    }
    // Notified after the lock is released, so woken waiters can take the mutex at once.
    state().made.notify_all();
}

bool ApplicationStart::pending()
{
    const std::lock_guard<std::mutex> lock(state().mutex);
    return state().pending;
}

bool ApplicationStart::waitUntilMade()
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The wait polls every 50 ms, because a stop request sends no notification.
    ++s.waiting;
    while (s.pending && !JobStop::requested()) s.made.wait_for(lock, std::chrono::milliseconds(50));
    --s.waiting;
    // False only when the loop ended on a stop request with the flag still set.
    return !s.pending;
}

int ApplicationStart::waiting()
{
    const std::lock_guard<std::mutex> lock(state().mutex);
    return state().waiting;
}

} // namespace platform
