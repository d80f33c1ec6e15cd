#pragma once

#include "platform/location/TileSources.h"

#include <QString>

namespace platform {

// The provider files of the map plugin's repository, written by us into a local folder. The plugin
// reads one file per map slot from its repository; left to itself it asks a public redirect
// service for them and, when a file cannot be had, falls back to built-in public servers over
// plain HTTP. Every slot gets a file here, so neither ever happens.
class ProviderRepository {
public:
    // The slot that serves each of our map types; the remaining slots serve the standard map.
    static QString slotFor(MapType type);
    // Writes every slot's file into folder. Returns the repository address (a file:// URL ending
    // in "/") or an empty text when a file could not be written.
    static QString write(const TileSources& sources, const QString& folder);
    // The content of one provider file.
    static QByteArray providerFile(const TileSource& source);
};

} // namespace platform
