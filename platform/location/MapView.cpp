#include "platform/location/MapView.h"

#include "platform/base/SystemLog.h"
#include "platform/location/ProviderRepository.h"
#include "platform/location/RegionFit.h"

#include <QDir>
#include <QOpenGLContext>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cmath>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace, so it is called
// from outside ours.
static void registerLocationResources()
{
    Q_INIT_RESOURCE(location);
}

namespace platform {

namespace {
const char* const kMapSource = "qrc:/platform/location/MapView.qml";

void logFailure(const QString& reason)
{
    SystemLog::write(SystemLog::kWarning, QStringLiteral("(Warning) The map cannot be shown: ") + reason);
}

// The scene graph is chosen once per process, before the first Quick window exists: the software
// renderer when the user has not chosen one and OpenGL is not available.
void chooseSceneGraphBackend()
{
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !QQuickWindow::sceneGraphBackend().isEmpty()) return;
    QOpenGLContext probe;
    if (!probe.create()) QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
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
    const double limit = RegionFit::kMercatorLimit - 1e-6;
    return std::clamp(latitude, -limit, limit);
}

QVariant call(QQuickItem* root, const char* function, const QVariantList& args = {})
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

MapView::~MapView()
{
    // The Quick widget and its plugin go before the provider folder they read.
    delete quick_;
    quick_ = nullptr;
}

MapView* MapView::create(QWidget* parent)
{
    return create(TileSources::current(), parent);
}

MapView* MapView::create(const TileSources& sources, QWidget* parent)
{
    if (!sources.isValid()) {
        logFailure(QStringLiteral("the tile address in %1 is not an http or https template with {z}, {x} and {y}")
                       .arg(QString::fromLatin1(TileSources::kEnvironmentVariable)));
        return nullptr;
    }
    auto* view = new MapView(sources, parent);
    if (!view->build()) {
        delete view;
        return nullptr;
    }
    return view;
}

bool MapView::build()
{
    registerLocationResources();
    chooseSceneGraphBackend();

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
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/map/") + sources_.cacheKey();
    QDir().mkpath(cacheFolder);

    quick_ = new QQuickWidget(this);
    quick_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick_->setClearColor(QColor(0xe0, 0xe0, 0xe0));
    QQmlContext* context = quick_->rootContext();
    context->setContextProperty(QStringLiteral("pikseloraProviderRepository"), repositoryAddress);
    context->setContextProperty(QStringLiteral("pikseloraTileCache"), cacheFolder);
    context->setContextProperty(QStringLiteral("pikseloraUserAgent"), userAgent());
    quick_->setSource(QUrl(QString::fromLatin1(kMapSource)));
    if (quick_->status() != QQuickWidget::Ready || !quick_->rootObject()) {
        QStringList errors;
        for (const QQmlError& e : quick_->errors()) errors << e.toString();
        logFailure(errors.isEmpty() ? QStringLiteral("the map did not load") : errors.join(QStringLiteral("; ")));
        return false;
    }
    if (!root()->property("ready").toBool()) {
        logFailure(QStringLiteral("the \"osm\" map plugin offers no maps"));
        return false;
    }
    connect(root(), SIGNAL(regionChanged()), this, SIGNAL(regionChanged()));
    quick_->setGeometry(rect());
    return true;
}

QQuickItem* MapView::root() const
{
    return quick_ ? quick_->rootObject() : nullptr;
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (quick_) quick_->setGeometry(rect());
}

void MapView::setRegion(const MapRegion& region, bool animated)
{
    QQuickItem* r = root();
    if (!r) return;
    const MapRegion target = RegionFit::clamped(region);
    QObject* map = qvariant_cast<QObject*>(r->property("map"));
    QSizeF size(r->width(), r->height());
    if (size.isEmpty()) size = QSizeF(width(), height());
    double zoom = RegionFit::zoomToFit(target, size);
    if (zoom < 0.0) zoom = zoomLevel();
    if (map) {
        const double lowest = map->property("minimumZoomLevel").toDouble();
        const double highest = map->property("maximumZoomLevel").toDouble();
        if (highest >= lowest) zoom = std::clamp(zoom, lowest, highest);
    }
    call(r, "showView", {mercatorLatitude(target.center.latitude()), target.center.longitude(), zoom, animated});
}

MapRegion MapView::region() const
{
    MapRegion out;
    const QVariantList shown = call(root(), "shownRegion").toList();
    if (shown.size() != 4) return out;
    out.center = QGeoCoordinate(shown[0].toDouble(), shown[1].toDouble());
    out.latitudeDelta = shown[2].toDouble();
    out.longitudeDelta = shown[3].toDouble();
    return out;
}

QGeoCoordinate MapView::centerCoordinate() const
{
    QQuickItem* r = root();
    QObject* map = r ? qvariant_cast<QObject*>(r->property("map")) : nullptr;
    return map ? map->property("center").value<QGeoCoordinate>() : QGeoCoordinate();
}

void MapView::setCenterCoordinate(const QGeoCoordinate& center)
{
    call(root(), "setCentre",
         {mercatorLatitude(RegionFit::clampLatitude(center.latitude())), RegionFit::clampLongitude(center.longitude())});
}

double MapView::zoomLevel() const
{
    QQuickItem* r = root();
    QObject* map = r ? qvariant_cast<QObject*>(r->property("map")) : nullptr;
    return map ? map->property("zoomLevel").toDouble() : 0.0;
}

bool MapView::isAnimating() const
{
    QQuickItem* r = root();
    return r && r->property("animating").toBool();
}

void MapView::setMapType(MapType type)
{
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
    call(root(), "showSlot", {ownSource ? ProviderRepository::slotFor(type) : ProviderRepository::slotFor(MapType::Standard)});
}

void MapView::addPin(const QGeoCoordinate& coordinate)
{
    pins_.append(coordinate);
    call(root(), "addPin", {coordinate.latitude(), coordinate.longitude()});
}

} // namespace platform
