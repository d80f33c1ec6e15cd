#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QString>

namespace platform {

// A decoded image file: the picture and what the platform's image source says about the file.
struct DecodedImage {
    // Upright: the file's Exif/TIFF orientation is applied (Orientation 6 comes out turned 90°
    // clockwise). Format_RGB32 for opaque sources, Format_ARGB32 (or Format_ARGB32_Premultiplied
    // when the file stores premultiplied alpha) for sources with alpha. Null when the file
    // cannot be decoded.
    QImage picture;
    // The image source yields an image 0 (dictionaries were made for the decoded file).
    bool hasImage0 = false;
    // The container-level dictionary ("FileSize"); may be null.
    PropertyDictionaryPtr containerProperties;
    // Image 0's dictionary; may be null.
    PropertyDictionaryPtr imageProperties;
    // Every image's dictionary (TIFF pages, GIF frames), image 0 first; empty without image 0.
    QList<PropertyDictionaryPtr> allImageProperties;
    // The model of the source's colour space: "Monochrome" for grey and bilevel sources, "RGB",
    // "CMYK", "Lab" or "Indexed".
    QString colorModel;
    // The source's colour space: its embedded ICC profile when Qt can use it, else sRGB for
    // colour sources; invalid for grey sources without a profile.
    QColorSpace colorSpace;
};

// The platform's picture reader: decodes an image file once, with Qt's image plug-ins and
// GraphicsMagick for the TIFF layouts Qt cannot read (16-bit CMYK and the like). What the
// libraries say about damaged data never reaches the console; a truncated JPEG gives the part
// that could be decoded.
class ImageDecoder {
public:
    static DecodedImage decode(const QString& path);
};

} // namespace platform
