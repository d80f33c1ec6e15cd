#include "platform/base/JobStop.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool>& flag()
{
    static std::atomic<bool> requested{false};
    return requested;
}
} // namespace

bool JobStop::requested()
{
    return flag().load(std::memory_order_relaxed);
}

void JobStop::setRequested(bool requested)
{
    flag().store(requested, std::memory_order_relaxed);
}

} // namespace platform
