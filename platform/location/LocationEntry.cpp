// The location module's one entry point (built into libpikselora_location.so only; see
// LocationFunctions).
#include "platform/location/Gazetteer.h"
#include "platform/location/LocationFunctions.h"
#include "platform/location/QuickMap.h"

namespace {

const platform::LocationFunctions functions = {
    &platform::QuickMap::create,
    &platform::Gazetteer::available,
    &platform::Gazetteer::nearest,
    &platform::Gazetteer::prepareIndex,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::LocationFunctions* pikselora_location_functions()
{
    return &functions;
}
