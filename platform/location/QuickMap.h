#pragma once

#include "platform/location/LocationFunctions.h"

namespace platform {

// The Qt Quick side of the map view: a Quick widget showing MapView.qml over Qt Location's "osm"
// plugin, drawn by the software scene graph where there is no OpenGL. Part of the location module
// (see LocationFunctions::createMap).
class QuickMap {
public:
    static QuickMapParts create(QWidget* parent, const QString& providerRepository, const QString& cacheFolder,
                                const QString& userAgent, QString* error);
};

} // namespace platform
