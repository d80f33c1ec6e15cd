/*
 * Loads the location library at most once per process and hands out its function table. The first
 * caller of functions() does the load under std::call_once, and later callers on any thread read
 * what it left. A failed load is final: the null table and its reason are kept and reported to
 * every later caller.
 */
#include "platform/location/LocationModule.h"

#include "platform/base/LoadableModule.h"

#include <mutex>

namespace platform {

namespace {

const LocationFunctions* loaded = nullptr;
QString loadError;
std::once_flag once;

void load()
{
    using Entry = const LocationFunctions* (*)();
    QString error;
    auto entry = reinterpret_cast<Entry>(LoadableModule::entry(QStringLiteral("libpikselora_location.so"),
                                                               QStringLiteral(PIKSELORA_MODULE_INSTALL_DIR),
                                                               QStringLiteral(PIKSELORA_LOCATION_BUILD_PATH),
                                                               "pikselora_location_functions", &error));
    if (!entry) {
        // An empty loader error is replaced, so a caller asking for a reason always gets one.
        loadError = error.isEmpty() ? QStringLiteral("the location module was not found") : error;
        return;
    }
    loaded = entry();
}

} // namespace

const LocationFunctions* LocationModule::functions(QString* error)
{
    std::call_once(once, load);
    if (!loaded && error) *error = loadError;
    return loaded;
}

} // namespace platform
