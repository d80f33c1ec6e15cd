/*
 * Describes one tile server. It can be built from text the user typed, checked for whether its
 * template yields real request URLs, and converted into the map plugin's %z/%x/%y spelling.
 * fromTemplate guesses the image format from the path's extension. isValid tests a sample URL
 * built the way the plugin would build it, and pluginTemplate makes only the three placeholder
 * replacements.
 */
#include "platform/location/TileSource.h"

#include <QUrl>

#include <utility>

namespace platform {

TileSource::TileSource(QString urlTemplate, QString imageFormat, QString mapCopyright, QString dataCopyright,
                       int maximumZoomLevel)
    : urlTemplate_(std::move(urlTemplate)), imageFormat_(std::move(imageFormat)),
      mapCopyright_(std::move(mapCopyright)), dataCopyright_(std::move(dataCopyright)),
      maximumZoomLevel_(maximumZoomLevel)
{
}

TileSource TileSource::fromTemplate(const QString& text)
{
    const QString urlTemplate = text.trimmed();
    const QString path = QUrl(QString(urlTemplate).replace(QLatin1Char('{'), QLatin1Char('_')).replace(QLatin1Char('}'), QLatin1Char('_')))
                             .path()
                             .toLower();
    const bool jpeg = path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"));
    return TileSource(urlTemplate, jpeg ? QStringLiteral("jpg") : QStringLiteral("png"), QString(), QString(), 19);
}

bool TileSource::isValid() const
{
    for (const char* placeholder : {"{z}", "{x}", "{y}"}) {
        // Exactly one of each is required: a repeated "{x}" or a missing "{y}" both fail.
        if (urlTemplate_.count(QLatin1String(placeholder)) != 1) return false;
    }
    for (const char* own : {"%z", "%x", "%y"}) {
        // pluginTemplate turns {z} into %z, so a %z already in the text could not be told apart
        // from a converted placeholder.
        if (urlTemplate_.contains(QLatin1String(own))) return false;
    }
    // Check the address with numbers in place of the placeholders, as the plugin will build it.
    QString sample = urlTemplate_;
    sample.replace(QLatin1String("{z}"), QLatin1String("1"))
        .replace(QLatin1String("{x}"), QLatin1String("1"))
        .replace(QLatin1String("{y}"), QLatin1String("1"));
    // StrictMode counts as invalid the characters that tolerant parsing would quietly repair.
    const QUrl url(sample, QUrl::StrictMode);
    // A relative address, or one without a host such as a file URL, fails here.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString TileSource::pluginTemplate() const
{
    QString t = urlTemplate_;
    // The replacements are literal, so the rest of the text, host and query included, is kept
    // exactly.
    t.replace(QLatin1String("{z}"), QLatin1String("%z"))
        .replace(QLatin1String("{x}"), QLatin1String("%x"))
        .replace(QLatin1String("{y}"), QLatin1String("%y"));
    return t;
}

bool TileSource::operator==(const TileSource& other) const
{
    return urlTemplate_ == other.urlTemplate_ && imageFormat_ == other.imageFormat_
        && mapCopyright_ == other.mapCopyright_ && dataCopyright_ == other.dataCopyright_
        && maximumZoomLevel_ == other.maximumZoomLevel_;
}

} // namespace platform
