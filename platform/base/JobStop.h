#pragma once

namespace platform {

// The request that long work on the worker threads end early: raised while the program waits for
// its running jobs before it ends (WorkerPool::shutdown), lowered again once they have ended. Loops
// that may run for seconds (a decoder's rows or strips, the build of a table) look at it at every
// step and stop there, leaving their result unfinished; nobody reads such a result any more.
class JobStop {
public:
    // Whether running jobs are asked to stop now. Cheap enough to ask for every row.
    static bool requested();
    // Raises or lowers the request (the worker pool's shutdown; tests).
    static void setRequested(bool requested);
};

} // namespace platform
