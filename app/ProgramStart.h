#pragma once

// The program's whole run: the start-up sequence, the event loop, and the wait for background work
// before the libraries go. The executable's main only calls run().
class ProgramStart {
public:
    // argc and argv as main received them; the result is the program's exit status.
    static int run(int argc, char** argv);
};
