#pragma once

#include "platform/imaging/MagickFunctions.h"

namespace platform {

// The GraphicsMagick module, loaded on first use (dlopen) from beside the executable, from the
// installed library folder, or from where the build put it.
class MagickModule {
public:
    // The module's functions, loading and initialising it first if need be (thread-safe). Throws
    // GMErrorException when the module cannot be loaded.
    static const MagickFunctions& functions();
    // Loads and initialises the module now if it is not (a head start, on a worker); never throws.
    static void preload();
};

} // namespace platform
