#include "platform/location/QuickMap.h"

#include <QColor>
#include <QOpenGLContext>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QUrl>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace, so it is called
// from outside ours.
static void registerLocationResources()
{
    Q_INIT_RESOURCE(location);
}

namespace platform {

namespace {
const char* const kMapSource = "qrc:/platform/location/MapView.qml";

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
} // namespace

QuickMapParts QuickMap::create(QWidget* parent, const QString& providerRepository, const QString& cacheFolder,
                               const QString& userAgent, QString* error)
{
    registerLocationResources();
    chooseSceneGraphBackend();
    auto* quick = new QQuickWidget(parent);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick->setClearColor(QColor(0xe0, 0xe0, 0xe0));
    QQmlContext* context = quick->rootContext();
    context->setContextProperty(QStringLiteral("pikseloraProviderRepository"), providerRepository);
    context->setContextProperty(QStringLiteral("pikseloraTileCache"), cacheFolder);
    context->setContextProperty(QStringLiteral("pikseloraUserAgent"), userAgent);
    quick->setSource(QUrl(QString::fromLatin1(kMapSource)));
    if (quick->status() != QQuickWidget::Ready || !quick->rootObject()) {
        QStringList errors;
        for (const QQmlError& e : quick->errors()) errors << e.toString();
        *error = errors.isEmpty() ? QStringLiteral("the map did not load") : errors.join(QStringLiteral("; "));
        delete quick;
        return {};
    }
    return {quick, quick, quick->rootObject()};
}

} // namespace platform
