#pragma once

namespace platform {

// How many processors this process may run on: those of its affinity mask (taskset, a container's
// CPU set), not all the machine has. Work split into parallel pieces is split this many ways at
// most; more pieces than processors only add each piece's own overhead.
class Processors {
public:
    // At least 1.
    static int usable();
};

} // namespace platform
