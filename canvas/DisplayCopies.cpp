#include "canvas/DisplayCopies.h"

#include "platform/base/WorkerPool.h"
#include "platform/imaging/AreaDownscale.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/MappedPicture.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/Sharpen.h"


#include <cmath>
#include <exception>
#include <mutex>

namespace {

void premultiplyRows(const QImage& source, uchar* out, qsizetype outStride, int from, int to)
{
    const int width = source.width();
    if (from < to) platform::populatePages(out + from * outStride, static_cast<std::size_t>(to - from) * static_cast<std::size_t>(outStride));
    for (int y = from; y < to; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out + y * outStride);
        for (int x = 0; x < width; ++x) line[x] = qPremultiply(in[x]);
    }
}

// The premultiplied copy of a picture with unassociated alpha that Qt's smooth scaling makes of
// the whole picture before it scales, made here instead: in memory whose pages are mapped in at
// once rather than a fault at a time (for a 24-megapixel picture that costs as much as converting
// it), in bands at once, with the same arithmetic. Null when the memory cannot be had.
QImage premultipliedCopy(const QImage& source)
{
    const int width = source.width(), height = source.height();
    QImage out = platform::mappedPicture(width, height, static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
    if (out.isNull() || !out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied)) return QImage();
    uchar* const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // In bands on the workers free and on this thread (a band no worker takes runs here).
    const int bands = 8;
    platform::WorkerPool::forEach(bands, platform::WorkerPool::threadCount(), [&](int band) {
        premultiplyRows(source, bits, stride, height * band / bands, height * (band + 1) / bands);
    });
    platform::PictureView::copyAttachments(source, out);
    return out;
}

// Four megapixels: above it a display copy takes tens of milliseconds to make.
constexpr qint64 kLargePicture = qint64(4) << 20;

std::mutex& aheadMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The copies made ahead; written by the decoding worker, taken on the user-interface thread.
std::unique_ptr<DisplayCopies::Job>& ahead()
{
    static std::unique_ptr<DisplayCopies::Job> job;
    return job;
}

} // namespace

bool DisplayCopies::Job::serves(const QImage& source, const QSize& devicePixels, qreal ratio) const
{
    return key_ == source.cacheKey() && size_ == devicePixels && ratio_ == ratio;
}

DisplayCopies::Copies DisplayCopies::Job::take() const
{
    try {
        return job_.result();
    } catch (const std::exception&) {
        return Copies(); // the paint makes them itself
    }
}

QSize DisplayCopies::devicePixels(const PictureFit& fit, qreal ratio)
{
    return QSize(static_cast<int>(std::lround(fit.drawW * ratio)), static_cast<int>(std::lround(fit.drawH * ratio)));
}

QImage DisplayCopies::scaled(const QImage& source, const QSize& devicePixels, qreal ratio)
{
    // A picture larger than its copy both ways (every large photograph) is scaled in bands on the
    // workers, premultiplied as it is read.
    QImage banded = platform::AreaDownscale::scaled(source, devicePixels);
    if (!banded.isNull()) {
        banded.setDevicePixelRatio(ratio);
        return banded;
    }
    QImage premultiplied;
    // (A picture of the copy's size is the copy itself.)
    if (source.format() == QImage::Format_ARGB32 && source.size() != devicePixels
        && source.width() * static_cast<qint64>(source.height()) >= (1 << 20))
        premultiplied = premultipliedCopy(source);
    const QImage& from = premultiplied.isNull() ? source : premultiplied;
    QImage plain = platform::ImageTransforms::as32Bit(from.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    plain.setDevicePixelRatio(ratio);
    return plain;
}

QImage DisplayCopies::sharpened(const QImage& plain, qreal ratio)
{
    try {
        QImage sharp = platform::Sharpen::sharpen(plain, 0.0, 1.0);
        sharp.setDevicePixelRatio(ratio);
        return sharp;
    } catch (const std::exception&) {
        // Sharpening is an embellishment: without it the plain copy is drawn.
        return QImage();
    }
}

std::unique_ptr<DisplayCopies::Job> DisplayCopies::start(const QImage& source, const PictureFit& fit, qreal ratio)
{
    if (fit.drawW <= 0 || fit.drawH <= 0 || source.isNull()) return nullptr;
    auto job = std::make_unique<Job>();
    job->size_ = devicePixels(fit, ratio);
    job->ratio_ = ratio;
    job->key_ = source.cacheKey();
    const QSize size = job->size_;
    job->job_ = platform::WorkerPool::run(
        [source, size, ratio] {
            Copies copies;
            copies.plain = scaled(source, size, ratio);
            copies.sharpened = sharpened(copies.plain, ratio);
            return copies;
        },
        platform::WorkerPool::Priority::Normal);
    return job;
}

void DisplayCopies::prepareAhead(const QImage& displayPicture, const QSize& pictureSize, const QSize& canvasSize,
                                 qreal ratio)
{
    if (displayPicture.isNull() || pictureSize.isEmpty()) return;
    const PictureFit fit = PictureFit::compute(pictureSize.width(), pictureSize.height(), canvasSize.width(), canvasSize.height());
    std::unique_ptr<Job> job = start(displayPicture, fit, ratio);
    if (!job) return;
    // The copies of a large picture take long enough to be made twice over, by this job and by a
    // first paint that comes before they are done: they are made before the decode is handed on
    // (here, unless a worker has already begun them), and the first paint finds them made. A
    // smaller picture's (a reduced first look) are quick: the decode is handed on at once.
    if (static_cast<qint64>(displayPicture.width()) * displayPicture.height() > kLargePicture) {
        try {
            job->job_.wait();
        } catch (...) {
            // the paint makes its own
        }
    }
    const std::lock_guard<std::mutex> lock(aheadMutex());
    ahead() = std::move(job);
}

std::unique_ptr<DisplayCopies::Job> DisplayCopies::takeAhead(const QImage& source, const QSize& devicePixels, qreal ratio)
{
    std::unique_ptr<Job> job;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex());
        job = std::move(ahead());
    }
    if (job && job->serves(source, devicePixels, ratio)) return job;
    if (job) job->job_.cancel();
    return nullptr;
}

void DisplayCopies::discardAhead()
{
    std::unique_ptr<Job> job;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex());
        job = std::move(ahead());
    }
    if (job) job->job_.cancel();
}
