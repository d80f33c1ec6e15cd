#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that the application can run
// its quit sequence instead of dying mid-way. The first signal asks for that quit; any later one
// (a second Ctrl+C while quitting stalls) ends the process at once with the signal's default
// action. The descriptors used to reach the event loop are closed in programs the process starts.
//
// The program installs the handlers first of all, before it starts any other thread or library,
// so that no library's own handlers (GraphicsMagick's, which would end the program without its quit
// sequence) ever stand in their place; it attaches the call once the application object exists. A
// signal that comes in between is kept and answered as soon as the event loop runs.
class TerminationSignals {
public:
    // Installs the handlers (once; later calls do nothing).
    static void installHandlers();
    // Calls onTerminate on the event loop of the application object, which must exist, for the
    // first signal (also for one that came before this call). Installs the handlers if need be.
    static void install(std::function<void()> onTerminate);
};

} // namespace platform
