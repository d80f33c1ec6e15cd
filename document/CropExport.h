#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class ImageDocument;
struct SourceFacts;

// Builds the crop of an image document and writes it to a file. Shows nothing: a failure comes
// back with the export's own words in the user's language, or the writer's, for the caller to
// report.
class CropExport {
public:
    enum class Format {
        Png,        // Qt's PNG writer with the source's RGB colour profile; no resolution is set
        Jpeg,       // libjpeg at quality 100, the JFIF density the ppi truncated (1..65535 dots per
                    // inch), with the source's RGB colour profile
        Tiff,       // libtiff with the source's samples per pixel and ICC profile at the ppi; palette
                    // colour for a source with a colour map, else bilevel, grey or RGB by its layout
        GreyTiff,   // the grey version of the crop at the ppi, with the source's ICC profile when
                    // it has one; bilevel when the source has 1 bit per sample
        SourceType, // the platform's image writer in the source's type with the source's property
                    // dictionaries; an RGB source's colour space is tagged on the pixels unchanged.
                    // A type it cannot write fails with words that name the format and the command
                    // that can save the crop
    };

    struct Result {
        bool written = false;
        QString file;   // the file written
        QString error;  // what failed, in the writer's words
    };

    // The part of picture under area (picture pixels, the origin and size as fractions) at scale 1:
    // a picture of trunc(width) x trunc(height) pixels with 32-bit pixels. The origin is taken to
    // the nearest picture pixel. A crop inside a picture of 32-bit pixels (RGB32, ARGB32 or
    // premultiplied ARGB32, as every imported picture is) shares the picture's pixels
    // (PictureView): nothing is copied, and the crop is for reading only. Any other crop is a
    // copy: what lies beyond the picture stays transparent, and nothing of the picture is copied
    // but the part inside the area. Null when the area is not finite or holds no whole pixel, or
    // when a crop that must be copied is larger than a picture may be decoded now
    // (PictureSizeLimit).
    static QImage cropPicture(const QImage& picture, const QRectF& area);

    // Writes crop (a picture made by cropPicture) to target in format, with the source's facts of
    // document and the print resolution ppi (pixels per inch) where the format carries one. The
    // writers read the crop's rows a few at a time and make no whole copy of it (the image
    // writer's road still flattens an ARGB crop for JPEG, and its GIF encoder takes one copy). An
    // existing target is left as it was when the write fails. A write of the file that fails (a
    // full disk) stops the writer at once, and the error names the system's reason.
    static Result write(const ImageDocument& document, const QImage& crop, Format format, double ppi,
                        const QString& target);

    // cropPicture of the document's picture, then write.
    static Result exportCrop(const ImageDocument& document, const QRectF& area, Format format, double ppi,
                             const QString& target);

    // The picture writers of Save Selection As: PNG sources as PNG, every other source as JPEG.
    static Format pictureFormat(const SourceFacts& facts);
    // Save Selection As: TIFF sources as TIFF, every other source by pictureFormat.
    static Format selectionFormat(const SourceFacts& facts);
    // The image writer's save: grey sources as grey TIFF, every other (palette sources included)
    // in the source's own type.
    static Format sourceTypeFormat(const SourceFacts& facts);
    // The file-name extensions (without the point) that say what format writes, the usual one
    // first: "png"; "jpg", "jpeg"; "tif", "tiff"; for SourceType those of the source's type ("gif"
    // for a GIF). Empty when the source's type is unknown.
    static QStringList fileSuffixes(Format format, const SourceFacts& facts);
};
