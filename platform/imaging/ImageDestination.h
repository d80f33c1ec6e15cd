#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <QImage>
#include <QList>
#include <QString>

namespace Exiv2 {
class ExifData;
}

namespace platform {

class SafeFileWriter;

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
// and the rest of the metadata are still written. Of the Exif, only fields that can be written
// whole (a TIFF field type, a count that matches the bytes) are written; a maker note is carried
// only when exiv2 read it into its fields and lays it out again, and left out when exiv2 keeps it
// as bytes whose offsets point into the original, or when it does not read back as it went in.
//
// The encoded bytes go to the temporary file as they are made: a write that fails (a full disk)
// ends the encoder at once.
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

    // What failed in finalize(). A failed write of the file gives the system's reason ("No space
    // left on device"), and ends the encoding at once.
    QString errorText() const;

    // Whether a type identifier is one that finalize() writes.
    static bool supportsType(const QString& typeIdentifier);

private:
    struct Entry {
        QImage image;
        PropertyDictionaryPtr properties;
    };

    bool encode(const QImage& image, const PropertyDictionaryPtr& properties, SafeFileWriter& file);
    bool writeMetadata(SafeFileWriter& file, const QImage& written, const PropertyDictionaryPtr& properties);
    // encoded with the metadata of dict and exif put in by exiv2, into result; writtenExif (when
    // given) gets the Exif data as the result holds it.
    bool withMetadata(const QByteArray& encoded, const PropertyDictionary& dict, const Exiv2::ExifData& exif,
                      int exifOrder, const QImage& written, QByteArray* result, Exiv2::ExifData* writtenExif);

    QString path_;
    QString type_;
    int imageCount_;
    PropertyDictionaryPtr containerProperties_;
    QList<Entry> images_;
    QString error_;
};

} // namespace platform
