#include "platform/imaging/Sharpen.h"

#include "platform/base/Exceptions.h"
#include "platform/imaging/GraphicsMagick.h"

#include <QColorSpace>

#include <Magick++.h>

#include <cmath>

namespace platform {

namespace {
// Picture pixels; far beyond any sharpening a user would want.
constexpr double kLargest = 50;
// Up to this many pixels (a window on a 4K screen) the sharpen runs on the calling thread alone:
// GraphicsMagick's worker threads cost more in starting and spinning idle than they save on a
// picture this small.
constexpr qint64 kOneThreadPixels = qint64(3840) * 2160;

// GraphicsMagick's thread limit held at one for a scope, then given back.
class OneThread {
public:
    explicit OneThread(bool engage) : engaged_(engage)
    {
        if (!engaged_) return;
        previous_ = MagickLib::GetMagickResourceLimit(MagickLib::ThreadsResource);
        MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
    }
    ~OneThread()
    {
        if (engaged_) MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, previous_);
    }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

private:
    bool engaged_;
    MagickLib::magick_int64_t previous_ = 0;
};
} // namespace

QImage Sharpen::sharpen(const QImage& picture, double radius, double sigma)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return picture;
    // GraphicsMagick never returns for a sigma of 0, and a huge one would take hours: refuse both
    // as the library refuses other bad options.
    if (!std::isfinite(radius) || !std::isfinite(sigma) || radius < 0 || sigma <= 0 || radius > kLargest
        || sigma > kLargest)
        throw GMErrorException(QStringLiteral("Unable to sharpen image: radius %1 and sigma %2 are out of range")
                                   .arg(radius)
                                   .arg(sigma));
    try {
        // The copies into and out of GraphicsMagick run parallel loops of their own: the limit
        // covers them as well, or their idle threads spin beside the first paint.
        GraphicsMagick::initialize(); // before the limit is read
        const OneThread oneThread(qint64(picture.width()) * picture.height() <= kOneThreadPixels);
        Magick::Image image = GraphicsMagick::imageFromPicture(picture);
        image.quiet(true);
        image.sharpen(radius, sigma);
        QImage result = GraphicsMagick::pictureFromImage(image);
        if (result.isNull()) throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
        if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
        result.setDotsPerMeterX(picture.dotsPerMeterX());
        result.setDotsPerMeterY(picture.dotsPerMeterY());
        result.setColorSpace(picture.colorSpace());
        return result;
    } catch (const Magick::Exception& error) {
        throw GMErrorException(QString::fromLocal8Bit(error.what()));
    } catch (const std::bad_alloc&) {
        throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
    }
}

} // namespace platform
