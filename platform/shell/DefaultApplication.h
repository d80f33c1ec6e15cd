#pragma once

#include <QString>

#include <functional>

namespace platform {

// Hands a file to the desktop's default application for its type, as the platform's "open this
// file" does. Only documents are handed over: never a directory, a device, an executable file, or
// a file whose type is a program, a script, a shared library or a desktop launcher, since the
// default application of those would run them.
class DefaultApplication {
public:
    // Returns whether the file was handed over.
    static bool open(const QString& path);

    static bool isSafeToHandOver(const QString& path);

    // Test seam: while set, the opener receives the file instead of the desktop. nullptr restores
    // the desktop.
    static void setOpener(std::function<void(const QString&)> opener);
};

} // namespace platform
