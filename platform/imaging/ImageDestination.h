#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <QImage>
#include <QList>
#include <QString>

namespace platform {

// Writes one image of a given type with the property dictionaries an image source gave for the
// original file, like the platform's image writer: the picture is encoded for the type, then the
// original's metadata (Exif, IPTC, XMP, ICC profile) is put back with exiv2 where the type has room
// for it. The file goes through a temporary file beside the target.
//
// Types: "public.jpeg" (Qt, quality 95), "public.png" (Qt), "public.tiff" (libtiff: 8-bit RGB, RGBA
// or grey, deflate) and "com.compuserve.gif" (GraphicsMagick; no metadata). The pixels are written as given, upright: the written Exif says Orientation 1,
// its PixelXDimension and PixelYDimension give the written size, and the original's thumbnails
// are left out, since they would show what a crop removed. The original's resolution
// ("DPIWidth", "DPIHeight") goes into the type's own resolution fields. A PNG keeps Exif in its
// standard eXIf chunk. An Exif block too damaged to decode is left out (and logged); the picture
// and the rest of the metadata are still written.
class ImageDestination {
public:
    // imageCount is the number of images the file is to hold; only 1 is supported.
    ImageDestination(const QString& path, const QString& typeIdentifier, int imageCount);

    // The source file's container-level dictionary. Kept for the write; none of the types written
    // here has a container field that it fills.
    void setProperties(const PropertyDictionaryPtr& containerProperties);
    // The image and the source image's dictionary (may be null: no metadata).
    void addImage(const QImage& image, const PropertyDictionaryPtr& imageProperties);

    // Writes the file. False, with nothing written and an existing file left as it was, for an
    // empty or unknown type, an image count other than the images added, a null image, or any
    // failure of the encoder, exiv2 or the file system.
    bool finalize();

    // What failed in finalize().
    QString errorText() const;

private:
    struct Entry {
        QImage image;
        PropertyDictionaryPtr properties;
    };

    bool encode(const QImage& image, const PropertyDictionaryPtr& properties, const QString& path);
    bool writeMetadata(const QString& path, const QImage& written, const PropertyDictionaryPtr& properties);

    QString path_;
    QString type_;
    int imageCount_;
    PropertyDictionaryPtr containerProperties_;
    QList<Entry> images_;
    QString error_;
};

} // namespace platform
