#include "platform/base/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace, so it is called from
// a function at global scope.
static void registerTranslations()
{
    // The compiled translations, made from the .ts files at build time.
    Q_INIT_RESOURCE(translations);
}

namespace platform {

void Resources::ensureRegistered()
{
    static const bool registered = [] {
        registerTranslations();
        return true;
    }();
    (void)registered;
}

} // namespace platform
