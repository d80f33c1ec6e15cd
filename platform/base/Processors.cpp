/*
 * Counts the processors in the calling thread's affinity mask, never returning less than 1.
 */
#include "platform/base/Processors.h"

#include <QThread>

#include <sched.h>

#include <algorithm>

namespace platform {

int Processors::usable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    // Reached when the mask cannot be read or is empty; the max keeps the result at least 1
    // whatever Qt reports.
    return std::max(1, QThread::idealThreadCount());
}

} // namespace platform
