#pragma once

#include <QString>

namespace platform {

// A module of this program's own (a shared library that links what only some commands need, so
// that those libraries do not load before the first window), loaded with dlopen on first use and
// kept for the life of the process.
class LoadableModule {
public:
    // The address of the function entryName in the module fileName, looked for in this order:
    // beside the executable, in installDir under the executable folder's parent (the installed
    // library folder, e.g. "lib/x86_64-linux-gnu/pikselora"), and at buildPath (where the build
    // put it). Null when no candidate loads and has that function; error then says what the loader
    // reported, and is empty when no candidate file exists.
    static void* entry(const QString& fileName, const QString& installDir, const QString& buildPath,
                       const char* entryName, QString* error);
};

} // namespace platform
