#pragma once

#include "platform/location/MapRegion.h"
#include "platform/location/MapType.h"
#include "platform/location/TileSources.h"

#include <QGeoCoordinate>
#include <QVector>
#include <QWidget>

#include <memory>

class QQuickWidget;
class QTemporaryDir;

namespace platform {

// A tile map in a widget: Qt Location's "osm" plugin in a Quick widget, drawn by the software
// scene graph where there is no OpenGL. The Quick widget comes from the location module
// (LocationModule), which is loaded when the first map is made. The plugin reads provider files that the view writes
// itself, so tiles come only from the configured tile sources (TileSources) and are cached in the
// user's cache folder. Coordinates and spans are in degrees.
class MapView : public QWidget {
    Q_OBJECT
public:
    // A map view over the given sources, or nullptr when none can be made (no usable sources, no
    // location module, no Qt Quick or Qt Location modules, no map plugin); the reason goes to the
    // system log.
    static MapView* create(const TileSources& sources, QWidget* parent = nullptr);
    // The same over the sources now in force.
    static MapView* create(QWidget* parent = nullptr);
    ~MapView() override;

    // Shows the region: centred on its centre, at the zoom level at which its whole span just fits
    // the view (within the map's zoom range); an animated change moves and zooms smoothly.
    void setRegion(const MapRegion& region, bool animated);
    // The region shown at this moment: its centre and the spans from edge to edge.
    MapRegion region() const;
    QGeoCoordinate centerCoordinate() const;
    // Moves the map without zooming, as the user's dragging does.
    void setCenterCoordinate(const QGeoCoordinate& center);
    double zoomLevel() const;
    bool isAnimating() const;

    void setMapType(MapType type);
    MapType mapType() const { return mapType_; }

    // Adds a pin at the coordinate; pins stay for the view's lifetime.
    void addPin(const QGeoCoordinate& coordinate);
    const QVector<QGeoCoordinate>& pins() const { return pins_; }

    const TileSources& sources() const { return sources_; }
    QQuickWidget* quickWidget() const { return quick_; }

Q_SIGNALS:
    // The centre or the zoom level changed.
    void regionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MapView(const TileSources& sources, QWidget* parent);
    bool build();
    // The root item of the map's scene.
    QObject* root() const;

    TileSources sources_;
    std::unique_ptr<QTemporaryDir> repository_;
    QWidget* widget_ = nullptr;     // the Quick widget, as a widget
    QQuickWidget* quick_ = nullptr;
    QObject* root_ = nullptr;
    MapType mapType_ = MapType::Standard;
    QVector<QGeoCoordinate> pins_;
};

} // namespace platform
