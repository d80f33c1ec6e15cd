#pragma once

#include "platform/location/MapType.h"
#include "platform/location/TileSource.h"

#include <QString>

namespace platform {

// Where the tiles of each map type come from. By default every type is OpenStreetMap's standard
// map over HTTPS: no imagery server with a worldwide close zoom allows a desktop application to
// use its tiles freely, so satellite and hybrid show the standard map too. The environment
// variable PIKSELORA_TILE_URL, when set, names one template that serves every type.
class TileSources {
public:
    static constexpr const char* kEnvironmentVariable = "PIKSELORA_TILE_URL";

    TileSources() = default;
    TileSources(TileSource standard, TileSource satellite, TileSource hybrid);

    // The sources now in force: the environment variable when set, else the defaults.
    static TileSources current();
    // OpenStreetMap's standard tiles for every type.
    static TileSources defaults();
    // One template for every type.
    static TileSources everyTypeFrom(const QString& urlTemplate);

    const TileSource& forType(MapType type) const;
    // All three sources are usable. A set made from a bad template is not, and then no map is
    // made rather than one that falls back to some other server.
    bool isValid() const;
    // A folder name for the tile cache of this set, so that tiles of different servers never mix.
    QString cacheKey() const;

private:
    TileSource standard_;
    TileSource satellite_;
    TileSource hybrid_;
};

} // namespace platform
