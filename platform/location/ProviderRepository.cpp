#include "platform/location/ProviderRepository.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace platform {

// Hybrid is shown in the "terrain" slot, and any value outside the enum falls through to "street".
QString ProviderRepository::slotFor(MapType type)
{
    switch (type) {
    case MapType::Satellite: return QStringLiteral("satellite");
    case MapType::Hybrid: return QStringLiteral("terrain");
    case MapType::Standard: break;
    }
    return QStringLiteral("street");
}

QByteArray ProviderRepository::providerFile(const TileSource& source)
{
    QJsonObject o;
    o.insert(QStringLiteral("Enabled"), true);
    o.insert(QStringLiteral("UrlTemplate"), source.pluginTemplate());
    o.insert(QStringLiteral("ImageFormat"), source.imageFormat());
    o.insert(QStringLiteral("MapCopyRight"), source.mapCopyright());
    o.insert(QStringLiteral("DataCopyRight"), source.dataCopyright());
    // Zoom always starts at 0; only the maximum comes from the source.
    o.insert(QStringLiteral("MinimumZoomLevel"), 0);
    o.insert(QStringLiteral("MaximumZoomLevel"), source.maximumZoomLevel());
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString ProviderRepository::write(const TileSources& sources, const QString& folder)
{
    // Invalid sources or a folder that cannot be made give an empty string, which MapView treats
    // as failure.
    if (!sources.isValid() || !QDir().mkpath(folder)) return QString();
    struct Slot {
        const char* name;
        MapType type;
    };
    // Every slot the plugin knows, in its plain and its high-resolution spelling.
    static const Slot kSlots[] = {
        {"street", MapType::Standard},   {"satellite", MapType::Satellite}, {"terrain", MapType::Hybrid},
        {"cycle", MapType::Standard},    {"transit", MapType::Standard},    {"night-transit", MapType::Standard},
        {"hiking", MapType::Standard},
    };
    // The slots beyond street, satellite and terrain all carry the Standard source.
    for (const Slot& slot : kSlots) {
        const QByteArray content = providerFile(sources.forType(slot.type));
        // The same content goes to both names, for example "satellite" and "satellite-hires".
        for (const QString& suffix : {QString(), QStringLiteral("-hires")}) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(slot.name) + suffix));
            // A failed open, a short write or a close error returns an empty string at once, and
            // files already written stay in the folder.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
            if (file.write(content) != content.size()) return QString();
            file.close();
            if (file.error() != QFileDevice::NoError) return QString();
        }
    }
    QString address = QUrl::fromLocalFile(QDir(folder).absolutePath()).toString();
    if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    return address;
}

} // namespace platform
