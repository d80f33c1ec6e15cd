#include "platform/imaging/ImageDecoder.h"

#include "platform/base/Exceptions.h"
#include "platform/base/JobStop.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/ImageHeader.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/MetadataReader.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "platform/imaging/PngDecoder.h"
#include "platform/imaging/QuietImageWarnings.h"
#include "platform/imaging/ReducedTiffReader.h"
#include "platform/imaging/StoppableFile.h"
#include "platform/imaging/UnmappedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

// Formats that Qt's plug-ins render by running an outside interpreter (Ghostscript) on the
// file's program text: never run for a file that merely claims to be a picture.
bool isPageDescription(const QByteArray& format)
{
    return format == "eps" || format == "epsf" || format == "epsi" || format == "ps" || format == "pdf";
}

// The picture turned upright for an Exif/TIFF orientation value (1 to 8).
QImage upright(const QImage& picture, int orientation)
{
    const QTransform quarter = QTransform().rotate(90);   // clockwise on screen
    const QTransform half = QTransform().rotate(180);
    const QTransform threeQuarters = QTransform().rotate(270);
    switch (orientation) {
    case 2: return picture.mirrored(true, false);
    case 3: return picture.transformed(half);
    case 4: return picture.mirrored(false, true);
    case 5: return picture.mirrored(true, false).transformed(threeQuarters);
    case 6: return picture.transformed(quarter);
    case 7: return picture.mirrored(true, false).transformed(quarter);
    case 8: return picture.transformed(threeQuarters);
    default: return picture;
    }
}

struct Decoded {
    QImage picture;
    int bitsPerSample = 0;             // the file's, when the picture's format does not tell them (0: it does)
    bool quarterTurned = false;        // the stored width and height are the picture's height and width
    bool orientationPending = false;   // the picture is as stored; the file's orientation is still to apply
    // The picture's share of the memory budget, when the reader reserved it before decoding.
    PictureSizeLimit::Reservation reservation;
};

// Decodes with Qt's plug-ins. Unless the caller holds the picture's share of the budget already
// (reserved: from the container's own header), the size the plug-in declares is reserved before it
// allocates anything.
Decoded decodeWithQt(const QString& path, bool tiff, bool reserved)
{
    Decoded decoded;
    // A TIFF is read through plain reads: Qt's plug-in would map the whole file, and the mapping
    // would count beside the picture in the process's memory.
    UnmappedFile unmapped(path);
    if (tiff && !unmapped.open(QIODevice::ReadOnly)) return decoded;
    // Other files are read through a file whose reads fail once the program ends, so that the
    // plug-in stops where it is.
    StoppableFile file(path);
    if (!tiff && !file.open(QIODevice::ReadOnly)) return decoded;
    QImageReader reader;
    if (tiff) reader.setDevice(&unmapped);
    else reader.setDevice(&file);
    reader.setAutoTransform(true);
    if (isPageDescription(reader.format())) return decoded;
    // The plug-in's own idea of the size, asked before it allocates: a size it cannot tell is left
    // to the container's header, checked before, or reserved once the picture is made. A side may
    // come negative (a BMP stored top to bottom declares its height so): the picture has the side's
    // length.
    const QSize declared = reader.size();
    const qint64 width = std::abs(static_cast<qint64>(declared.width()));
    const qint64 height = std::abs(static_cast<qint64>(declared.height()));
    if (width > 0 && height > 0) {
        if (!PictureSizeLimit::allows(width, height)) return decoded;
        if (!reserved) {
            decoded.reservation = PictureSizeLimit::reserve(width, height);
            if (!decoded.reservation.isValid()) return decoded;
        }
    }
    if (!reader.read(&decoded.picture)) {
        decoded.picture = QImage();
        return decoded;
    }
    decoded.quarterTurned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    return decoded;
}

// GraphicsMagick reads the TIFF layouts Qt's plug-in refuses (16-bit CMYK, 16-bit planar, ...).
Decoded decodeTiffWithMagick(const QString& path)
{
    Decoded decoded;
    try {
        // The read may take no more pixels than memory allows now; later work (sharpening a crop)
        // keeps the fixed ceiling.
        int orientation = 1;
        const QImage picture = MagickModule::functions().readTiff(path, PictureSizeLimit::maxPixels(), &orientation);
        if (picture.isNull()) return decoded;
        decoded.picture = upright(picture, orientation);
        decoded.quarterTurned = orientation >= 5 && orientation <= 8;
    } catch (const GMErrorException&) {
        decoded.picture = QImage();
    } catch (const std::bad_alloc&) {
        decoded.picture = QImage();
    }
    return decoded;
}

bool isGrey(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: return true;
    case QImage::Format_Indexed8: return picture.allGray();
    default: return false;
    }
}

int bitsPerSample(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return 16;
    default: return 8;
    }
}

bool allOpaque(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) != 255) return false;
        }
    }
    return true;
}

// Whether a picture is kept in the format its reader gave: a grey or palette PNG's grey, 16-bit
// grey or indexed picture holds every pixel exactly in a quarter or half of the memory.
bool keepsCompactFormat(const QImage& picture, bool png)
{
    if (!png) return false;
    switch (picture.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Indexed8: return true;
    default: return false;
    }
}

// Brings the picture to the 32-bit formats the rest of the application draws fastest, in place
// where Qt can (a 100-megapixel picture must not be held twice); a compact PNG picture stays as it
// is (keepsCompactFormat).
void normalise(QImage& picture, bool sourceHasAlpha, bool png = false)
{
    if (keepsCompactFormat(picture, png)) return;
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: break;
    default: {
        QImage::Format target = QImage::Format_RGB32;
        if (picture.hasAlphaChannel()) {
            const bool premultiplied = picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
            target = premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
        }
        picture.convertTo(target);
        break;
    }
    }
    // Some readers hand back four samples with an opaque alpha for sources that have none
    // (CMYK TIFF); such pictures are opaque pictures.
    if (!sourceHasAlpha && picture.hasAlphaChannel() && allOpaque(picture))
        picture.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace

namespace {
// The fraction of the stored size that a picture must keep to cover the stored picture fitted into
// displaySize (device pixels), whichever way the orientation turns it; 0 when there is nothing to
// fit.
double neededFraction(const QSize& stored, const QSize& displaySize)
{
    if (!displaySize.isValid() || displaySize.isEmpty() || stored.isEmpty()) return 0.0;
    const double asStored = std::min(double(displaySize.width()) / stored.width(), double(displaySize.height()) / stored.height());
    const double turned = std::min(double(displaySize.width()) / stored.height(), double(displaySize.height()) / stored.width());
    return std::max(asStored, turned);
}

// The largest libjpeg reduction (1, 2, 4 or 8) whose picture still covers the stored picture
// fitted into displaySize.
int reductionFor(const QSize& stored, const QSize& displaySize)
{
    const double needed = neededFraction(stored, displaySize);
    if (needed <= 0.0) return 1;
    int denominator = 1;
    for (const int d : {2, 4, 8}) {
        if (1.0 / d >= needed) denominator = d;
    }
    return denominator;
}

// The largest whole factor by which a TIFF's picture can be reduced and still cover the stored
// picture fitted into displaySize: 1 (no reduction) unless the picture is at least twice as large.
int tiffReductionFor(const QSize& stored, const QSize& displaySize)
{
    const double needed = neededFraction(stored, displaySize);
    if (needed <= 0.0 || needed > 0.5) return 1;
    int factor = static_cast<int>(std::min(1.0 / needed, double(std::max(stored.width(), stored.height()))));
    while (factor > 1 && 1.0 / factor < needed) --factor;
    return factor;
}

// The file opens with the TIFF byte order mark and version (classic or BigTIFF).
bool startsLikeTiff(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    const QByteArray magic = file.read(4);
    return magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4) || magic == QByteArray("II+\0", 4)
           || magic == QByteArray("MM\0+", 4);
}

// The whole picture of a file other than a JPEG as the decode reads it: Qt's plug-ins, then
// GraphicsMagick for a TIFF they cannot read (or would misread). With only our own readers allowed,
// what they cannot decode is left undecoded, with frameworkNeeded set.
Decoded decodeWhole(const QString& path, const ImageHeader& header, bool reserved,
                    ImageDecoder::Readers readers = ImageDecoder::Readers::All, bool* frameworkNeeded = nullptr)
{
    const bool tiff = header.container == ImageHeader::Container::Tiff;
    // Qt's plug-in reads samples beyond 8 bits as if they were interleaved, which gives a wrong
    // picture for planes stored separately: those go to GraphicsMagick directly.
    const bool qtMisreads = tiff && header.separatePlanes && header.depth != 8;
    Decoded decoded;
    // The common PNG layout is decoded faster by our own reader, which gives Qt's picture; the rest
    // (and every damaged file) goes through Qt's.
    if (header.container == ImageHeader::Container::Png
        && PngDecoder::decode(path, &decoded.picture, &decoded.bitsPerSample) == PngDecoder::Outcome::Decoded)
        return decoded;
    decoded.picture = QImage();
    decoded.bitsPerSample = 0;
    if (readers == ImageDecoder::Readers::OwnOnly) {
        if (frameworkNeeded) *frameworkNeeded = true;
        return decoded;
    }
    // A decode the program no longer waits for (it is ending) starts no further reader.
    if (!qtMisreads && !JobStop::requested()) decoded = decodeWithQt(path, tiff, reserved);
    if (decoded.picture.isNull() && tiff && !JobStop::requested()) decoded = decodeTiffWithMagick(path);
    return decoded;
}
} // namespace

DecodedImage ImageDecoder::decode(const QString& path)
{
    return decode(path, QSize());
}

QImage ImageDecoder::decodeFullPicture(const QString& path, int orientation)
{
    const QFileInfo info(path);
    if (!info.isFile()) return QImage();
    const QString absolutePath = info.absoluteFilePath();
    const ImageHeader header = ImageHeader::read(absolutePath);
    // The whole picture counts against the process's budget like any decoded picture.
    if (header.width <= 0 || header.height <= 0) return QImage();
    PictureSizeLimit::Reservation reservation = PictureSizeLimit::reserve(header.width, header.height);
    if (!reservation.isValid()) return QImage();
    if (!startsLikeTiff(absolutePath)) {
        // libjpeg's messages go to the decoder's own error manager: no process-wide handler is
        // touched here, so the decode can run beside the user-interface thread.
        QImage picture;
        if (JpegDecoder::decode(absolutePath, &picture) != JpegDecoder::Outcome::Decoded) return QImage();
        if (orientation > 1 && orientation <= 8) picture = upright(picture, orientation);
        normalise(picture, false);
        return PictureSizeLimit::attach(std::move(picture), std::move(reservation));
    }
    // A TIFF is read as decode reads it whole (its readers turn it by its own orientation tag).
    // The libraries' messages are kept off the console on this thread alone.
    QuietImageWarnings quiet;
    Decoded decoded = decodeWhole(absolutePath, header, true);
    if (decoded.picture.isNull()) return QImage();
    // The image source's "HasAlpha" of a TIFF is the header's.
    normalise(decoded.picture, header.alphaKnown ? header.hasAlpha : decoded.picture.hasAlphaChannel());
    return PictureSizeLimit::attach(std::move(decoded.picture), std::move(reservation));
}

bool ImageDecoder::decodesReducedJpeg(const QString& path, const QSize& displaySize)
{
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    const ImageHeader header = ImageHeader::read(info.absoluteFilePath());
    if (header.container != ImageHeader::Container::Jpeg || header.width <= 0 || header.height <= 0) return false;
    if (!PictureSizeLimit::allows(header.width, header.height)) return false;
    return reductionFor(QSize(header.width, header.height), displaySize) > 1;
}

QImage ImageDecoder::turnUpright(const QImage& picture, int orientation)
{
    if (picture.isNull() || orientation <= 1 || orientation > 8) return picture;
    // The turned picture takes the place of the one it was made from, and its place in the budget.
    return PictureSizeLimit::attach(upright(picture, orientation), PictureSizeLimit::account(picture.width(), picture.height()));
}

DecodedImage ImageDecoder::decode(const QString& path, const QSize& displaySize)
{
    return decode(path, displaySize, Readers::All);
}

DecodedImage ImageDecoder::decode(const QString& path, const QSize& displaySize, Readers readers)
{
    DecodedImage result;
    const QFileInfo info(path);
    if (!info.isFile()) return result;
    const QString absolutePath = info.absoluteFilePath();

    QuietImageWarnings quiet;
    const ImageHeader header = ImageHeader::read(absolutePath);
    // A PNG opens with its IHDR chunk; without a readable one no reader can decode it, and libpng
    // would print its complaint on the console through a handler nobody can replace.
    if (header.container == ImageHeader::Container::Png && (header.width <= 0 || header.height <= 0))
        return result;
    // A picture too large to hold, alone or beside the pictures the process holds, is an unreadable
    // file, refused before any reader allocates it. A size the header cannot tell is reserved once
    // the picture is made.
    PictureSizeLimit::Reservation reservation;
    if (header.width > 0 && header.height > 0) {
        reservation = PictureSizeLimit::reserve(header.width, header.height);
        if (!reservation.isValid()) return result;
    }
    const bool tiff = header.container == ImageHeader::Container::Tiff;
    Decoded decoded;
    int reduction = 1;
    if (header.container == ImageHeader::Container::Jpeg) {
        reduction = reductionFor(QSize(header.width, header.height), displaySize);
        const JpegDecoder::Outcome outcome = JpegDecoder::decode(absolutePath, &decoded.picture, reduction);
        // A JPEG that libjpeg failed on would fail in any other reader built on it as well.
        if (outcome == JpegDecoder::Outcome::Failed) return result;
        decoded.orientationPending = outcome == JpegDecoder::Outcome::Decoded;
    }
    bool reducedTiff = false;
    if (tiff) {
        // The layouts the reduced reader reads come out of Qt's plug-in in formats whose facts
        // the header tells: grey for grey samples, 16 bits for 16-bit samples.
        reduction = tiffReductionFor(QSize(header.width, header.height), displaySize);
        if (reduction > 1) decoded.picture = ReducedTiffReader::read(absolutePath, reduction);
        if (!decoded.picture.isNull()) {
            reducedTiff = true;
            if (header.orientation > 1 && header.orientation <= 8) {
                decoded.picture = upright(decoded.picture, header.orientation);
                decoded.quarterTurned = header.orientation >= 5;
                result.orientation = header.orientation;
            }
        }
    }
    if (decoded.picture.isNull()) reduction = 1;
    if (decoded.picture.isNull())
        decoded = decodeWhole(absolutePath, header, reservation.isValid(), readers, &result.frameworkReadersNeeded);
    // A decode asked to stop (the program ends) gives nothing: what its reader made is unfinished.
    if (decoded.picture.isNull() || JobStop::requested()) return result;
    if (!reservation.isValid()) reservation = std::move(decoded.reservation);

    PictureFacts facts;
    facts.storedSize = decoded.quarterTurned ? decoded.picture.size().transposed() : decoded.picture.size();
    if (reduction > 1) facts.storedSize = QSize(header.width, header.height);
    facts.grey = reducedTiff ? header.colorModel == QLatin1String("Gray") : isGrey(decoded.picture);
    facts.hasAlpha = decoded.picture.hasAlphaChannel();
    facts.bitsPerSample = reducedTiff             ? header.depth
                          : decoded.bitsPerSample > 0 ? decoded.bitsPerSample
                                                      : bitsPerSample(decoded.picture);

    const ImageSourceProperties properties = MetadataReader::read(absolutePath, header, facts);
    result.containerProperties = properties.container;
    result.hasImage0 = !properties.images.isEmpty();
    if (result.hasImage0) result.imageProperties = properties.images.first();
    result.allImageProperties = properties.images;
    result.colorModel = !properties.colorSpaceModel.isEmpty() ? properties.colorSpaceModel
                        : facts.grey                       ? QStringLiteral("Monochrome")
                                                           : QStringLiteral("RGB");

    result.fullSize = facts.storedSize;
    if (decoded.orientationPending && result.imageProperties) {
        const int orientation = result.imageProperties->values.value(QStringLiteral("Orientation")).toInt();
        if (orientation > 1 && orientation <= 8) {
            decoded.picture = upright(decoded.picture, orientation);
            result.orientation = orientation;
            if (orientation >= 5) result.fullSize.transpose();
        }
    } else if (decoded.quarterTurned) {
        result.fullSize.transpose();
    }
    result.reduced = reduction > 1;

    bool sourceHasAlpha = facts.hasAlpha;
    if (result.imageProperties && result.imageProperties->values.contains(QStringLiteral("HasAlpha")))
        sourceHasAlpha = result.imageProperties->values.value(QStringLiteral("HasAlpha")).toBool();
    normalise(decoded.picture, sourceHasAlpha, header.container == ImageHeader::Container::Png);
    if (!reservation.isValid()) {
        reservation = PictureSizeLimit::reserve(decoded.picture.width(), decoded.picture.height());
        if (!reservation.isValid()) return DecodedImage();
    }
    result.picture = PictureSizeLimit::attach(std::move(decoded.picture), std::move(reservation));

    if (result.picture.colorSpace().isValid()) {
        result.colorSpace = result.picture.colorSpace();
    } else if (result.imageProperties && !result.imageProperties->iccProfile.isEmpty()) {
        result.colorSpace = QColorSpace::fromIccProfile(result.imageProperties->iccProfile);
    }
    if (!result.colorSpace.isValid() && result.colorModel != QLatin1String("Monochrome"))
        result.colorSpace = QColorSpace(QColorSpace::SRgb);
    return result;
}

} // namespace platform
