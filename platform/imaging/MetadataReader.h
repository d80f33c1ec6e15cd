#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace platform {

class ImageHeader;

// What a decoder learnt about the first image while decoding it, for files whose header the
// metadata reader cannot read by itself (BMP, WebP and the like).
struct PictureFacts {
    QSize storedSize;          // picture pixels, before orientation
    bool grey = false;
    bool hasAlpha = false;
    int bitsPerSample = 8;
};

// A file's property dictionaries as the platform's image source gives them.
struct ImageSourceProperties {
    // Container level: "FileSize".
    PropertyDictionaryPtr container;
    // One dictionary per image of the file, image 0 first; empty when the file is no image the
    // reader knows.
    QList<PropertyDictionaryPtr> images;
    // The model of image 0's colour space: "Monochrome" (grey and bilevel), "RGB", "CMYK", "Lab"
    // or "Indexed" (palette images); "" when there is no image 0.
    QString colorSpaceModel;
};

// Reads a file's metadata into the image source's dictionaries, without decoding pixels.
//
// The image dictionaries have the top-level keys "PixelWidth", "PixelHeight" (stored size),
// "DPIWidth", "DPIHeight" (72 when the file records no resolution, as for a GIF or a JFIF density
// that only gives an aspect ratio), "Depth", "ColorModel", "ProfileName", "Orientation",
// "HasAlpha", and the groups "{TIFF}", "{Exif}", "{GPS}", "{IPTC}", "{ExifAux}", "{MakerCanon}",
// "{MakerNikon}", "{JFIF}" and "{PNG}" when the file has data for them. Image 0's dictionary also
// carries the file's whole Exif block, IPTC block, XMP packet and ICC profile. Every TIFF page and
// every GIF frame has a dictionary of its own; the later ones describe their layout and TIFF tags.
class MetadataReader {
public:
    static ImageSourceProperties read(const QString& path);
    // As read(path), for a decoder that has read the file's header already and knows the facts
    // that the header parser cannot give for some types.
    static ImageSourceProperties read(const QString& path, const ImageHeader& header, const PictureFacts& facts);
};

} // namespace platform
