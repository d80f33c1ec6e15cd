#pragma once

#include <QStringList>

namespace testenv {

// Keeps every test process on the loopback interface. The C library's connect() and name
// look-ups are wrapped in the test executables: a connection to any address outside 127.0.0.0/8
// and ::1, and any look-up of a host name, is refused and recorded. Local sockets pass.
class NetworkGuard {
public:
    // Links the guard into the executable and clears what was recorded.
    static void install();
    // What was refused, in order: "connect 192.0.2.1:80", "lookup example.org".
    static QStringList refused();
    static void clear();
};

} // namespace testenv
