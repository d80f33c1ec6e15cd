#include "platform/base/Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

using platform::Processors;

// The count follows the calling thread's affinity mask (as taskset sets it), not the machine's
// processor count.
TEST(Processors, UsableFollowsTheAffinityMask)
{
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(Processors::usable(), CPU_COUNT(&saved));

    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(Processors::usable(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
