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
// whole (a TIFF field type, a count that matches the bytes) are written.
//
// A maker note is carried as far as it reads the same from the written file: its own bytes where
// nothing in them points outside the note (a directory behind a TIFF header of its own, a note
// with no directory such as Kodak's or a text, a directory whose values all stand in its entries),
// or where the offsets of its directory count from the Exif block's header but all lead into the
// note (then moved by as much as the note moved); else, when exiv2 reads it into fields, exiv2's
// new layout of them without the fields that then read otherwise (an offset to a preview that
// stayed behind); else it is left out.
//
// The IPTC block is written with its datasets as stored, and the XMP packet as stored with only
// its layout properties (orientation, width, height) fitted in its text (XmpLayoutFields). A TIFF
// gets the source's WhitePoint and PrimaryChromaticities with their exact rationals; a PNG the
// source PNG's carried chunks (texts, tIME, cHRM, gAMA, sRGB, bKGD).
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
    // given) gets the Exif data as the result holds it. With moveNoteFrom, the maker note copied as
    // bytes gets its offsets moved from that place in the source's block to its new one.
    bool withMetadata(const QByteArray& encoded, const PropertyDictionary& dict, const Exiv2::ExifData& exif,
                      int exifOrder, const QImage& written, QByteArray* result, Exiv2::ExifData* writtenExif,
                      qint64 moveNoteFrom = -1);
    // withMetadata with exif's maker note carried as far as it reads the same (see the class).
    bool withMakerNote(const QByteArray& encoded, const PropertyDictionary& dict, const Exiv2::ExifData& exif,
                       int exifOrder, const QImage& written, QByteArray* result);

    QString path_;
    QString type_;
    int imageCount_;
    PropertyDictionaryPtr containerProperties_;
    QList<Entry> images_;
    QString error_;
};

} // namespace platform
