#include "platform/base/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// Ten steps of niceness: under contention such a thread gets about a tenth of a normal one's time.
constexpr int kBackgroundNiceness = 10;
} // namespace

void ThreadPriority::lowerForBackgroundWork()
{
    // On Linux a thread's niceness is its own: PRIO_PROCESS with the thread's id sets it for this
    // thread alone. Raising one's own niceness needs no privilege.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (current >= kBackgroundNiceness) return;
    (void)::setpriority(PRIO_PROCESS, thread, kBackgroundNiceness);
}

} // namespace platform
