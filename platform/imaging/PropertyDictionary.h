#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace platform {

// One property dictionary as an image reader gives it for a file (container level) or for one image
// of the file: keys to values. Values are numbers (double or qlonglong), texts (QString), arrays
// (QVariantList), raw bytes (QByteArray) or nested groups such as "{Exif}", "{TIFF}", "{GPS}",
// "{IPTC}" (a QVariant holding a PropertyDictionaryPtr).
class PropertyDictionary;
using PropertyDictionaryPtr = std::shared_ptr<const PropertyDictionary>;

class PropertyDictionary {
public:
    // The entries in key order.
    QVariantMap values;

    // For entries that came from the file's metadata, the exiv2 key they were read from
    // ("ExposureTime" -> "Exif.Photo.ExposureTime"), so that a writer or a viewer can find the tag.
    QHash<QString, QString> exivKeys;

    // The source's own metadata blocks, kept whole so that a writer can put them back exactly:
    // serialised Exif (TIFF-structured: the container's own block, else as exiv2's ExifParser
    // writes it), IPTC (IIM) and XMP packet byte for byte as the file stores them, and ICC
    // profile. Empty when the source had none. Only the image-level dictionary carries them.
    QByteArray exifBlock;
    QByteArray iptcBlock;
    QByteArray xmpPacket;
    QByteArray iccProfile;
    // A PNG source's ancillary chunks that a PNG copy carries as they are (whole chunks: texts,
    // tIME, cHRM, gAMA, sRGB, bKGD; see ImageHeader::pngChunks).
    QList<QByteArray> pngChunks;

    // A nested group by name ("{Exif}"), or null.
    PropertyDictionaryPtr group(const QString& name) const
    {
        const QVariant v = values.value(name);
        if (!v.canConvert<PropertyDictionaryPtr>()) return nullptr;
        return v.value<PropertyDictionaryPtr>();
    }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PropertyDictionaryPtr)
