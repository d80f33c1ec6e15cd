#pragma once

namespace platform {

// Whether the framework's application object exists yet, for work begun before it. The program's
// start sets work going on the workers (the first file's decode, the font configuration) before it
// makes the application object, since making it takes a while. Such work must not touch the
// framework's plug-ins (its image readers among them) or the application's statics while the
// object is being made: the framework does not allow it. A thread that needs them waits here.
// Nothing waits unless the start said it would make the object (expect()); tests and benchmarks
// that make it themselves never wait.
class ApplicationStart {
public:
    // The start will make the application object: until made(), waitUntilMade() waits.
    static void expect();
    // The application object exists.
    static void made();
    // Whether the start expects the application object and has not made it yet.
    static bool pending();
    // Returns once the application object exists (at once when none is expected): true, or false
    // when running jobs were asked to stop first (JobStop), the program ending.
    static bool waitUntilMade();
    // How many threads wait in waitUntilMade() now (for tests).
    static int waiting();
};

} // namespace platform
