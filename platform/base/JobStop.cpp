/*
 * Keeps the program's stop flag in a static atomic and each thread's job request in a thread-local
 * pointer. requested answers true if either is raised, and Scope sets the pointer, restoring the
 * one before.
 */
#include "platform/base/JobStop.h"

namespace platform {

namespace {
std::atomic<bool>& flag()
{
    static std::atomic<bool> requested{false};
    return requested;
}

thread_local const std::atomic<bool>* jobRequest = nullptr;
} // namespace

bool JobStop::requested()
{
    if (flag().load(std::memory_order_relaxed)) return true;
    const std::atomic<bool>* job = jobRequest;
    return job && job->load(std::memory_order_relaxed);
}

void JobStop::setRequested(bool requested)
{
    flag().store(requested, std::memory_order_relaxed);
}

JobStop::Scope::Scope(const std::atomic<bool>* request) : previous_(jobRequest)
{
    // A null request keeps the enclosing one, and the destructor still restores previous_, so
    // nesting stays balanced.
    if (request) jobRequest = request;
}

JobStop::Scope::~Scope()
{
    jobRequest = previous_;
}

const std::atomic<bool>* JobStop::current()
{
    return jobRequest;
}

} // namespace platform
