/*
 * Puts a Qt Location map inside a plain widget. build() loads the location module, writes provider
 * files into a private temporary folder, prepares a tile cache folder for these sources and asks
 * the module for the Quick widget. Later operations go through the scene's root item, by property
 * reads or by calling its functions by name, and do nothing without it. The temporary folder lives
 * as long as the view because the plugin reads its provider files from there.
 */
#include "platform/location/MapView.h"

#include "platform/base/SystemLog.h"
#include "platform/location/LocationModule.h"
#include "platform/location/ProviderRepository.h"
#include "platform/location/RegionFit.h"

#include <QDir>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
void logFailure(const QString& reason)
{
    SystemLog::write(SystemLog::kWarning, QStringLiteral("(Warning) The map cannot be shown: ") + reason);
}

QString userAgent()
{
    return QStringLiteral("Pikselora/%1 (desktop image inspection; Qt Location %2)")
        .arg(QStringLiteral(PIKSELORA_VERSION), QString::fromLatin1(qVersion()));
}

// The map ignores a centre at or beyond the edge of its projection; a centre nearer a pole is
// moved just inside that edge.
double mercatorLatitude(double latitude)
{
    // The small margin keeps a clamped latitude strictly inside the projection's edge.
    const double limit = RegionFit::kMercatorLimit - 1e-6;
    return std::clamp(latitude, -limit, limit);
}

// Calls a root-item function by name with QVariant arguments and returns its QVariant result. Only
// 0, 1, 2 or 4 arguments are handled. Any other count, or a missing root, calls nothing and
// returns an invalid QVariant.
QVariant call(QObject* root, const char* function, const QVariantList& args = {})
{
    QVariant result;
    if (!root) return result;
    switch (args.size()) {
    case 0: QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result)); break;
    case 1: QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0])); break;
    case 2:
        QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                  Q_ARG(QVariant, args[1]));
        break;
    case 4:
        QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                  Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]), Q_ARG(QVariant, args[3]));
        break;
    default: break;
    }
    return result;
}
} // namespace

MapView::MapView(const TileSources& sources, QWidget* parent) : QWidget(parent), sources_(sources) {}

// repository_ is a member, so it is destroyed after this body, which gives the required order.
MapView::~MapView()
{
    // The Quick widget and its plugin go before the provider folder they read.
    delete widget_;
    // quick_ refers to the Quick widget just deleted, so it is cleared too.
    widget_ = nullptr;
    quick_ = nullptr;
}

MapView* MapView::create(QWidget* parent)
{
    return create(TileSources::current(), parent);
}

MapView* MapView::create(const TileSources& sources, QWidget* parent)
{
    // The sources are checked before anything is loaded, so a bad template costs no module load.
    if (!sources.isValid()) {
        logFailure(QStringLiteral("the tile address in %1 is not an http or https template with {z}, {x} and {y}")
                       .arg(QString::fromLatin1(TileSources::kEnvironmentVariable)));
        return nullptr;
    }
    auto* view = new MapView(sources, parent);
    // A view whose build fails is deleted here, so callers get either a fully built view or
    // nullptr.
    if (!view->build()) {
        delete view;
        return nullptr;
    }
    return view;
}

bool MapView::build()
{
    QString moduleError;
    const LocationFunctions* module = LocationModule::functions(&moduleError);
    if (!module) {
        logFailure(moduleError);
        return false;
    }
    // The XXXXXX becomes a unique name, and QTemporaryDir removes the folder when repository_ is
    // destroyed.
    repository_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pikselora-map-XXXXXX"));
    if (!repository_->isValid()) {
        logFailure(QStringLiteral("no folder for the map's provider files"));
        return false;
    }
    const QString repositoryAddress = ProviderRepository::write(sources_, repository_->path());
    if (repositoryAddress.isEmpty()) {
        logFailure(QStringLiteral("the map's provider files could not be written"));
        return false;
    }
    // Tiles go to a folder named by the sources' cache key, so different sources do not share
    // cached tiles.
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/map/") + sources_.cacheKey();
    QDir().mkpath(cacheFolder);

    QString error;
    // The widget is made a child of this view, so it goes away with the view even when a later
    // step fails.
    const QuickMapParts parts = module->createMap(this, repositoryAddress, cacheFolder, userAgent(), &error);
    if (!parts.widget) {
        logFailure(error);
        return false;
    }
    widget_ = parts.widget;
    quick_ = parts.quick;
    root_ = parts.root;
    // A root that is not ready means the plugin loaded but offers no map. The parts stay in
    // members and are deleted with the view by create.
    if (!root_->property("ready").toBool()) {
        logFailure(QStringLiteral("the \"osm\" map plugin offers no maps"));
        return false;
    }
    // A string-based connection, since the root item's signal is known only at run time; it
    // forwards straight to the view's own regionChanged.
    connect(root_, SIGNAL(regionChanged()), this, SIGNAL(regionChanged()));
    // The Quick widget fills the view, and resizeEvent keeps it that way.
    widget_->setGeometry(rect());
    return true;
}

QObject* MapView::root() const
{
    return root_;
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (widget_) widget_->setGeometry(rect());
}

// Fits the clamped region to the scene's size, or to the view's size while the scene has none. A
// negative zoom from zoomToFit keeps the current zoom. The map's zoom range is applied only when
// its maximum is not below its minimum.
void MapView::setRegion(const MapRegion& region, bool animated)
{
    QObject* r = root();
    if (!r) return;
    const MapRegion target = RegionFit::clamped(region);
    QObject* map = qvariant_cast<QObject*>(r->property("map"));
    QSizeF size(r->property("width").toDouble(), r->property("height").toDouble());
    if (size.isEmpty()) size = QSizeF(width(), height());
    double zoom = RegionFit::zoomToFit(target, size);
    if (zoom < 0.0) zoom = zoomLevel();
    if (map) {
        const double lowest = map->property("minimumZoomLevel").toDouble();
        const double highest = map->property("maximumZoomLevel").toDouble();
        if (highest >= lowest) zoom = std::clamp(zoom, lowest, highest);
    }
    // The centre latitude is pulled inside the Mercator edge before showView, because the map
    // ignores a centre at or beyond it.
    call(r, "showView", {mercatorLatitude(target.center.latitude()), target.center.longitude(), zoom, animated});
}

MapRegion MapView::region() const
{
    MapRegion out;
    // shownRegion is read as centre latitude, centre longitude, latitude span and longitude span.
    // Any other shape gives an invalid centre and zero spans.
    const QVariantList shown = call(root(), "shownRegion").toList();
    if (shown.size() != 4) return out;
    out.center = QGeoCoordinate(shown[0].toDouble(), shown[1].toDouble());
    out.latitudeDelta = shown[2].toDouble();
    out.longitudeDelta = shown[3].toDouble();
    return out;
}

QGeoCoordinate MapView::centerCoordinate() const
{
    QObject* r = root();
    QObject* map = r ? qvariant_cast<QObject*>(r->property("map")) : nullptr;
    return map ? map->property("center").value<QGeoCoordinate>() : QGeoCoordinate();
}

void MapView::setCenterCoordinate(const QGeoCoordinate& center)
{
    // Latitude and longitude are first clamped to their ranges, and the latitude is then kept
    // inside the Mercator edge.
    call(root(), "setCentre",
         {mercatorLatitude(RegionFit::clampLatitude(center.latitude())), RegionFit::clampLongitude(center.longitude())});
}

double MapView::zoomLevel() const
{
    QObject* r = root();
    QObject* map = r ? qvariant_cast<QObject*>(r->property("map")) : nullptr;
    return map ? map->property("zoomLevel").toDouble() : 0.0;
}

bool MapView::isAnimating() const
{
    QObject* r = root();
    return r && r->property("animating").toBool();
}

void MapView::setMapType(MapType type)
{
    // A value cast from an outside number, such as a control's report, may be none of the three
    // types.
    switch (type) {
    case MapType::Standard:
    case MapType::Satellite:
    case MapType::Hybrid: break;
    default: return; // not one of ours: the map keeps its type
    }
    mapType_ = type;
    // A type served by the standard source shows the standard slot's tiles, so the same tiles
    // are neither fetched nor cached twice.
    const bool ownSource = type == MapType::Standard || sources_.forType(type) != sources_.forType(MapType::Standard);
    // For example, a Hybrid that uses the same source as Standard shows the "street" slot, while a
    // Hybrid with its own source shows "terrain".
    call(root(), "showSlot", {ownSource ? ProviderRepository::slotFor(type) : ProviderRepository::slotFor(MapType::Standard)});
}

void MapView::addPin(const QGeoCoordinate& coordinate)
{
    // The pin is recorded even without a root item, so pins() lists it whether or not it was
    // drawn.
    pins_.append(coordinate);
    call(root(), "addPin", {coordinate.latitude(), coordinate.longitude()});
}

} // namespace platform
