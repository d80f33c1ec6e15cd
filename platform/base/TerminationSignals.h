#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that the application can run
// its quit sequence instead of dying mid-way.
class TerminationSignals {
public:
    static void install(std::function<void()> onTerminate);
};

} // namespace platform
