#pragma once

#include "platform/location/Placemark.h"

#include <QString>

class QObject;
class QQuickWidget;
class QWidget;

namespace platform {

// A map made by the location module: the Quick widget that draws it (as a widget and as itself)
// and the root item of its scene, whose properties and functions the map view uses.
struct QuickMapParts {
    QWidget* widget = nullptr;
    QQuickWidget* quick = nullptr;
    QObject* root = nullptr;
};

// What the program asks of the libraries of the map and the gazetteer (Qt Quick, Qt Qml, Qt
// Location with its plug-ins, Qt Network, libgeonames), as the functions of the module that links
// them (libpikselora_location.so, see LocationModule): those libraries, some thirty with what
// they bring, load when a map or a place name is first asked for, not before the first window.
struct LocationFunctions {
    // A map in a Quick widget made a child of parent, reading its provider files from
    // providerRepository (an address), caching tiles in cacheFolder and naming itself userAgent to
    // the tile server. The scene graph draws in software where there is no OpenGL. Parts without a
    // widget, with the reason in error, when the map cannot be made.
    QuickMapParts (*createMap)(QWidget* parent, const QString& providerRepository, const QString& cacheFolder,
                               const QString& userAgent, QString* error);
    // Whether the gazetteer has cities.
    bool (*gazetteerAvailable)();
    // The city nearest to a position in degrees, and its distance in kilometres; false when the
    // gazetteer has none.
    bool (*nearestCity)(double latitude, double longitude, Placemark* city, double* kilometres);
    // Builds the gazetteer's city index now instead of on the first question.
    void (*prepareIndex)();
};

} // namespace platform
