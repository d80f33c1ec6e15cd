#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A file type by which dialogs and drop targets filter files.
struct FileType {
    QString name;
    QString extensionsText;   // as stored, e.g. ".psd, .tif, .tiff, .jpg"
    QStringList extensions;   // without the point: psd, tif, tiff, jpg
    QString macType;
    QString macCreator;
    QString mimeType;
    bool imported = false;
    QString conformsTo;
    QString identifier;

    // A file passes when its name ends in a point and one of the extensions (letter case ignored,
    // so camera files named .JPG pass too).
    bool matches(const QString& fileName) const;
    // The filter text for a file dialog: "Name (*.psd *.tif ...)".
    QString dialogFilter() const;

    // Splits an extension list written with leading points and any of ",", ";" and blanks.
    static QStringList parseExtensions(const QString& text);
};

} // namespace platform
