// The GraphicsMagick module's one entry point (built into libpikselora_magick.so only; see
// MagickFunctions).
#include "platform/imaging/GraphicsMagick.h"
#include "platform/imaging/MagickFunctions.h"
#include "platform/imaging/PictureSizeLimit.h"

#include <Magick++.h>

#include <QFile>

#include <new>

namespace {

using platform::GraphicsMagick;

// Reads GraphicsMagick's ThreadsResource limit, widened to qint64 to fit the table's signature.
qint64 threadLimit()
{
    return static_cast<qint64>(MagickLib::GetMagickResourceLimit(MagickLib::ThreadsResource));
}

void setThreadLimit(qint64 threads)
{
    MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, static_cast<MagickLib::magick_int64_t>(threads));
}

QImage sharpen(const QImage& picture, double radius, double sigma, bool limitThisThread, QString* error)
{
    try {
        // Set before the image is built and not put back afterwards, so the limit outlasts this
        // call.
        if (limitThisThread) setThreadLimit(1);
        Magick::Image image = GraphicsMagick::imageFromPicture(picture);
        image.quiet(true);
        image.sharpen(radius, sigma);
        QImage result = GraphicsMagick::pictureFromImage(image);
        // A null conversion without an exception is reported as lack of memory.
        if (result.isNull()) *error = QStringLiteral("Not enough memory for the sharpened picture");
        return result;
    } catch (const Magick::Exception& e) {
        *error = QString::fromLocal8Bit(e.what());
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("Not enough memory for the sharpened picture");
    }
    return QImage();
}

QImage readTiff(const QString& path, qint64 maxPixels, int* orientation)
{
    try {
        Magick::Image image;
        image.quiet(true);
        // Together with subRange(1), only the first image of a multi-image TIFF is read.
        image.subImage(0);
        image.subRange(1);
        {
            // The Restore object resets the limit when its scope ends, also when read() throws, so
            // the caller's maxPixels never stays in force for later reads.
            GraphicsMagick::limitPixels(maxPixels);
            struct Restore {
                ~Restore() { GraphicsMagick::limitPixels(platform::PictureSizeLimit::kMaxPixels); }
            } restore;
            // The explicit coder: GraphicsMagick never guesses another type from the name.
            image.read("TIFF:" + QFile::encodeName(path).toStdString());
        }
        // A read that was stopped gives a part of the picture that nobody reads: it is not converted.
        if (GraphicsMagick::stopRequested()) return QImage();
        *orientation = static_cast<int>(image.orientation());
        // The orientation is stored even when the conversion then returns null.
        return GraphicsMagick::pictureFromImage(image);
    } catch (const Magick::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return QImage();
}

QByteArray encodeGif(const QImage& picture, QString* error)
{
    Magick::Blob encoded;
    try {
        Magick::Image image = GraphicsMagick::imageFromPicture(picture);
        image.quiet(true);
        image.magick("GIF");
        image.write(&encoded);
    } catch (const Magick::Warning&) {
        // A warning still leaves an encoded picture.
    } catch (const std::exception& e) {
        *error = QString::fromLocal8Bit(e.what());
        return QByteArray();
    }
    // This also catches a warning that left no bytes behind.
    if (encoded.length() == 0) {
        *error = QStringLiteral("The picture could not be encoded");
        return QByteArray();
    }
    return QByteArray(static_cast<const char*>(encoded.data()), static_cast<int>(encoded.length()));
}

// Filled by position, so the order must follow the fields of MagickFunctions: initialize,
// stopWhen, limitPixels, then the rest as declared.
const platform::MagickFunctions functions = {
    &GraphicsMagick::initialize, &GraphicsMagick::stopWhen, &GraphicsMagick::limitPixels, &threadLimit, &setThreadLimit,
    &sharpen, &readTiff, &encodeGif,
};

} // namespace

// Exported unmangled so the loader can look it up by name. The returned table is a static of the
// module and stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const platform::MagickFunctions* pikselora_magick_functions()
{
    return &functions;
}
