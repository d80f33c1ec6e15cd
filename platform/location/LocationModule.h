#pragma once

#include "platform/location/LocationFunctions.h"

#include <QString>

namespace platform {

// The location module (the map and the gazetteer), loaded on first use (dlopen) from beside the
// executable, from the installed library folder, or from where the build put it.
class LocationModule {
public:
    // The module's functions, loading it first if need be (thread-safe); null when it cannot be
    // loaded, with the reason in error (when given).
    static const LocationFunctions* functions(QString* error = nullptr);
};

} // namespace platform
