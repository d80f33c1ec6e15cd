#pragma once

namespace platform {

// The kinds of map a map view shows; the numbers are those the map panel's controls report.
enum class MapType {
    Standard = 0,
    Satellite = 1,
    Hybrid = 2,
};

} // namespace platform
