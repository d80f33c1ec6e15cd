#pragma once

namespace platform {

// Scheduling of the calling thread.
class ThreadPriority {
public:
    // Lets the calling thread yield to the program's other threads when processors are scarce:
    // work that nobody waits for yet (a table for a later window, the whole picture behind a
    // reduced first look) then never slows what the user is waiting for. The thread still runs at
    // full speed on an idle processor. Does nothing where the system refuses.
    static void lowerForBackgroundWork();
};

} // namespace platform
