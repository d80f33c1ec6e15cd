#pragma once

#include <QString>

namespace platform {

// One server of map tiles: a URL template with the placeholders {z}, {x} and {y}, the tiles' image
// format, and the attribution that the map shows while its tiles are on screen.
class TileSource {
public:
    TileSource() = default;
    TileSource(QString urlTemplate, QString imageFormat, QString mapCopyright, QString dataCopyright,
               int maximumZoomLevel);

    // A source for a template given by the user: the format follows the template's extension
    // (".jpg" and ".jpeg" give "jpg", everything else "png"), no attribution, zoom levels up to 19.
    static TileSource fromTemplate(const QString& urlTemplate);

    // True when the template is an absolute http or https URL with a host and each of {z}, {x} and
    // {y} exactly once, and holds none of the map plugin's own placeholders (%z, %x, %y).
    bool isValid() const;

    const QString& urlTemplate() const { return urlTemplate_; }
    const QString& imageFormat() const { return imageFormat_; }
    const QString& mapCopyright() const { return mapCopyright_; }
    const QString& dataCopyright() const { return dataCopyright_; }
    int maximumZoomLevel() const { return maximumZoomLevel_; }
    // The template in the map plugin's spelling: %z, %x and %y.
    QString pluginTemplate() const;

    bool operator==(const TileSource& other) const;
    bool operator!=(const TileSource& other) const { return !(*this == other); }

private:
    QString urlTemplate_;
    QString imageFormat_ = QStringLiteral("png");
    QString mapCopyright_;
    QString dataCopyright_;
    int maximumZoomLevel_ = 19;
};

} // namespace platform
