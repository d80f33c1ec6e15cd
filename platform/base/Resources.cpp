#include "platform/base/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace, so it is called from
// a function at global scope.
static void registerApplicationResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace platform {

void Resources::ensureRegistered()
{
    static const bool registered = [] {
        registerApplicationResources();
        return true;
    }();
    (void)registered;
}

} // namespace platform
