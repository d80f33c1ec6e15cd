#pragma once

namespace platform {

// The compiled translations live in this floor's static library, whose registration object the linker
// drops unless something refers to it. Every reader of ":/translations" calls ensureRegistered() first;
// it registers them once. (The bundle pictures are registered by the floor that names them.)
class Resources {
public:
    static void ensureRegistered();
};

} // namespace platform
