#include "platform/base/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

int nicenessOf(long thread)
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

TEST(ThreadPriority, OnlyTheCallingThreadYieldsAndOnlyOnce)
{
    const long self = ::syscall(SYS_gettid);
    const int before = nicenessOf(self);
    int lowered = -100;
    int again = -100;
    std::thread worker([&] {
        const long id = ::syscall(SYS_gettid);
        platform::ThreadPriority::lowerForBackgroundWork();
        lowered = nicenessOf(id);
        platform::ThreadPriority::lowerForBackgroundWork();
        again = nicenessOf(id);
    });
    worker.join();
    // At least ten, and never less nice than the process already was.
    EXPECT_EQ(lowered, std::max(before, 10));
    EXPECT_EQ(again, lowered); // a second call lowers no further
    EXPECT_EQ(nicenessOf(self), before);
}

} // namespace
