#include "platform/imaging/GraphicsMagick.h"

#include "platform/imaging/PictureSizeLimit.h"

#include <Magick++.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

// Errors come back to the caller as exceptions; nothing is printed.
void ignoreMessage(const MagickLib::ExceptionType, const char*, const char*) {}

// Whether the work of the calling thread is asked to stop (see stopWhen).
std::atomic<bool (*)()> stopRequested_{nullptr};

// GraphicsMagick's progress monitor, called at every few rows of a read or an operation: a failure
// ends the work there.
MagickPassFail monitor(const char*, const MagickLib::magick_int64_t, const MagickLib::magick_uint64_t,
                       MagickLib::ExceptionInfo*)
{
    return GraphicsMagick::stopRequested() ? MagickFail : MagickPass;
}

} // namespace

void GraphicsMagick::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Without the library's own signal handlers: they would end the program on SIGTERM, SIGINT
        // or SIGHUP without its quit sequence (and without the preferences written). The program
        // handles those signals itself.
        MagickLib::ExceptionInfo exception;
        MagickLib::GetExceptionInfo(&exception);
        MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        MagickLib::DestroyExceptionInfo(&exception);
        MagickLib::SetMonitorHandler(monitor);
        MagickLib::SetWarningHandler(ignoreMessage);
        MagickLib::SetErrorHandler(ignoreMessage);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, PictureSizeLimit::kMaxPixels);
    });
}

void GraphicsMagick::stopWhen(bool (*requested)())
{
    initialize();
    stopRequested_ = requested;
}

bool GraphicsMagick::stopRequested()
{
    bool (*requested)() = stopRequested_.load();
    return requested && requested();
}

void GraphicsMagick::limitPixels(qint64 pixels)
{
    initialize();
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, std::max<qint64>(pixels, 1));
}

Magick::Image GraphicsMagick::imageFromPicture(const QImage& picture)
{
    initialize();
    const bool alpha = picture.hasAlphaChannel();
    // Magick takes the rows as one packed block: a picture whose rows lie further apart (one that
    // shares the pixels of a larger picture) is copied first.
    QImage source = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (source.bytesPerLine() != source.width() * 4) source = source.copy();
    // In memory a 32-bit pixel is B, G, R, A on a little-endian machine and A, R, G, B on a
    // big-endian one.
    const char* map = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "BGRA" : "ARGB";
    Magick::Image image(static_cast<unsigned int>(source.width()), static_cast<unsigned int>(source.height()), map,
                        Magick::CharPixel, source.constBits());
    image.matte(alpha);
    return image;
}

QImage GraphicsMagick::pictureFromImage(Magick::Image& image)
{
    initialize();
    if (image.colorSpace() != Magick::RGBColorspace) image.colorSpace(Magick::RGBColorspace);
    const bool alpha = image.matte();
    QImage picture(static_cast<int>(image.columns()), static_cast<int>(image.rows()),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    // Without a matte channel Magick writes A as opaque, which Format_RGB32 requires.
    const char* map = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "BGRA" : "ARGB";
    image.write(0, 0, image.columns(), image.rows(), map, Magick::CharPixel, picture.bits());
    return picture;
}

} // namespace platform
