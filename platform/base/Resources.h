#pragma once

namespace platform {

// The application's compiled-in resources (translations and pictures) live in a static library, whose
// registration object the linker drops unless something refers to it. Every reader of ":/" paths calls
// ensureRegistered() first; it registers the resources once.
class Resources {
public:
    static void ensureRegistered();
};

} // namespace platform
