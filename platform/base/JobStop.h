#pragma once

#include <atomic>

namespace platform {

// The request that long work on the worker threads end early. The program raises it for every job
// while it waits for its running jobs before it ends (WorkerPool::shutdown), and lowers it again once
// they have ended. The worker pool raises it for a single job that it means to begin again
// elsewhere (a background job someone has come to wait for, WorkerPool::Job::hurry): a job's
// request is seen on the thread that runs the job and on the threads that run parts of it
// (WorkerPool::forEach). Loops that may run for seconds (a decoder's rows or strips, the build of a
// table) look at it at every step and stop there, leaving their result unfinished; nobody reads such
// a result.
class JobStop {
public:
    // Whether the calling thread's work is asked to stop now: the program's request or that of the
    // job the thread runs. Cheap enough to ask for every row.
    static bool requested();
    // Raises or lowers the program's request (the worker pool's shutdown; tests).
    static void setRequested(bool requested);

    // While a Scope lives, requested() on the constructing thread also answers for request (the
    // request of the job this thread runs, or of the job whose part it runs); null adds nothing.
    // Scopes nest: the one before comes back when this one ends.
    class Scope {
    public:
        explicit Scope(const std::atomic<bool>* request);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const std::atomic<bool>* previous_;
    };
    // The job's request that the calling thread answers for now (null outside a job).
    static const std::atomic<bool>* current();
};

} // namespace platform
