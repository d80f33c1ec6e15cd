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
    // when the file stores premultiplied alpha) for sources with alpha; a grey or palette PNG
    // keeps the format Qt's reader gives it (Format_Grayscale8, Format_Grayscale16 or
    // Format_Indexed8), which holds its pixels exactly in less memory. Null when the file cannot
    // be decoded.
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
    // The whole picture's size, upright (picture pixels). Equal to picture's size unless reduced.
    QSize fullSize;
    // The picture is the whole picture reduced while decoding (a decode for a given display size);
    // decodeFullPicture gives the whole one.
    bool reduced = false;
    // The orientation value that was applied to a JPEG or a reduced TIFF (1 when none; a TIFF
    // decoded whole is turned by its reader and keeps 1).
    int orientation = 1;
    // A decode with ImageDecoder::Readers::OwnOnly stopped where only the framework's readers could
    // go on (picture is null): a damaged PNG, a CMYK or 12-bit JPEG, a TIFF decoded whole.
    bool frameworkReadersNeeded = false;
};

// The platform's picture reader: decodes an image file once, with Qt's image plug-ins and
// GraphicsMagick for the TIFF layouts Qt cannot read (16-bit CMYK and the like). What the
// libraries say about damaged data never reaches the console; a truncated JPEG gives the part
// that could be decoded.
class ImageDecoder {
public:
    static DecodedImage decode(const QString& path);
    // The same decode for a first look at the picture in an area of displaySize device pixels: a
    // file whose picture is at least twice as large as the picture fitted into that area (either
    // way round) is decoded reduced, with everything else as decode gives it (the dictionaries
    // carry the whole picture's size): a JPEG by 2, 4 or 8, the largest factor whose picture still
    // covers the fitted size; a TIFF in one of ReducedTiffReader's layouts by the largest whole
    // factor that does, each pixel the average of its block, in the format, resolution and
    // colour space the whole decode gives. Other files, TIFFs in other layouts or with damaged
    // data, and an invalid displaySize, decode whole.
    static DecodedImage decode(const QString& path, const QSize& displaySize);
    // The readers a decode may use: every one, or only this program's own (the JPEG and PNG
    // decoders, libtiff's reduced reads, the metadata reader), which need no application object.
    enum class Readers { All, OwnOnly };
    // decode(path, displaySize) with the given readers: with OwnOnly a file that only the
    // framework's readers can decode comes back empty with frameworkReadersNeeded set.
    static DecodedImage decode(const QString& path, const QSize& displaySize, Readers readers);
    // The whole picture of a file whose decode came out reduced, exactly as decode gives it
    // whole: a JPEG decoded whole, turned upright by orientation (decode's) and brought to the
    // same format; a TIFF read by the same readers, which turn it by its own orientation tag.
    // Reads only the pixels (and a TIFF's header), so it may run on any thread. Null when it
    // fails.
    static QImage decodeFullPicture(const QString& path, int orientation);
    // Whether decode(path, displaySize) reads path as a reduced JPEG (a JPEG at least twice as
    // large as the picture fitted into displaySize); reads the file's header only, so that the
    // whole picture can be decoded beside the reduced one.
    static bool decodesReducedJpeg(const QString& path, const QSize& displaySize);
    // The whole picture of a JPEG decoded before its orientation was known:
    // turnUpright(decodeFullPicture(path, 1), orientation) is decodeFullPicture(path, orientation).
    static QImage turnUpright(const QImage& picture, int orientation);
};

} // namespace platform
