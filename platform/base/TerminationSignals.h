#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that the application can run
// its quit sequence instead of dying mid-way. The first signal asks for that quit; any later one
// (a second Ctrl+C while quitting stalls) ends the process at once with the signal's default
// action. The descriptors used to reach the event loop are closed in programs the process starts.
class TerminationSignals {
public:
    static void install(std::function<void()> onTerminate);
};

} // namespace platform
