#include "platform/imaging/Sharpen.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Processors.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/SharpenFilter.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {
// Picture pixels; far beyond any sharpening a user would want.
constexpr double kLargest = 50;
// Up to this many pixels (a window on a 4K screen) the sharpen runs on the calling thread alone:
// GraphicsMagick's worker threads cost more in starting and spinning idle than they save on a
// picture this small.
constexpr qint64 kOneThreadPixels = qint64(3840) * 2160;
// Beyond this many bands the margins each band carries cost more than another thread saves.
constexpr int kMostBands = 8;

// GraphicsMagick's thread limit held at one while any scope of this kind lives, on any thread;
// the last one to end gives back the limit the first one found. (Scopes that restored what each
// found would leave the limit at one for good when two overlap.)
class OneThread {
public:
    explicit OneThread(bool engage) : engaged_(engage)
    {
        if (!engaged_) return;
        const std::lock_guard<std::mutex> lock(mutex());
        if (depth()++ == 0) {
            saved() = MagickModule::functions().threadLimit();
            MagickModule::functions().setThreadLimit(1);
        }
    }
    ~OneThread()
    {
        if (!engaged_) return;
        const std::lock_guard<std::mutex> lock(mutex());
        if (--depth() == 0) MagickModule::functions().setThreadLimit(saved());
    }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    static qint64& saved()
    {
        static qint64 limit = 0;
        return limit;
    }
    bool engaged_;
};
} // namespace

namespace {
// One piece sharpened by GraphicsMagick. oneThread: the calling thread's own limit is set to one
// thread (a worker's limit starts at the process default).
QImage sharpenPiece(const QImage& picture, double radius, double sigma, bool limitThisThread)
{
    QString error;
    QImage result = MagickModule::functions().sharpen(picture, radius, sigma, limitThisThread, &error);
    if (result.isNull()) throw GMErrorException(error);
    if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
    return result;
}

// Rows above and below a band that its kernel can reach, with room to spare: GraphicsMagick's
// kernel for a radius of 0 ends where the Gaussian falls below one level of 65536, well inside
// ten sigmas.
int bandMargin(double radius, double sigma)
{
    return static_cast<int>(std::ceil(std::max(radius, 10.0 * sigma))) + 2;
}

// Rows this high or more make a band of their own in the sharpen done here.
constexpr int kLeastBandRows = 16;

// The picture sharpened by SharpenFilter, the library's pixels without the library: in up to
// `bands` bands of rows at once, each reading the rows around it from the whole picture.
QImage sharpenHere(const SharpenFilter& filter, const QImage& picture, int bands)
{
    const QImage prepared = SharpenFilter::prepared(picture);
    if (prepared.isNull()) throw std::bad_alloc();
    QImage result(prepared.size(), prepared.format());
    if (result.isNull()) throw std::bad_alloc();
    // The bands write their rows through these, taken once here: a QImage's own row access is not
    // for several threads at once.
    uchar* const rows = result.bits();
    const qsizetype rowBytes = result.bytesPerLine();
    const int height = prepared.height();
    bands = std::max(1, std::min(bands, height / kLeastBandRows));
    if (bands == 1) {
        filter.sharpenRows(prepared, rows, rowBytes, 0, height);
    } else {
        WorkerPool::forEach(bands, bands, [&](int band) {
            filter.sharpenRows(prepared, rows, rowBytes, height * band / bands, height * (band + 1) / bands);
        });
    }
    if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
    result.setDotsPerMeterX(picture.dotsPerMeterX());
    result.setDotsPerMeterY(picture.dotsPerMeterY());
    result.setColorSpace(picture.colorSpace());
    return result;
}
} // namespace

QImage Sharpen::sharpen(const QImage& picture, double radius, double sigma)
{
    // The picture is sharpened in bands at once, one a processor this process may run on (up to
    // eight), shared out between the calling thread and workers of the pool: the first paint waits
    // for the slowest band.
    const int processors = Processors::usable();
    return sharpenInBands(picture, radius, sigma, std::max(1, std::min(kMostBands, processors)));
}

QImage Sharpen::sharpenInBands(const QImage& picture, double radius, double sigma, int bands)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return picture;
    // GraphicsMagick never returns for a sigma of 0, and a huge one would take hours: refuse both
    // as the library refuses other bad options.
    if (!std::isfinite(radius) || !std::isfinite(sigma) || radius < 0 || sigma <= 0 || radius > kLargest
        || sigma > kLargest)
        throw GMErrorException(QStringLiteral("Unable to sharpen image: radius %1 and sigma %2 are out of range")
                                   .arg(radius)
                                   .arg(sigma));
    const SharpenFilter filter(radius, sigma);
    if (filter.fits(picture)) {
        try {
            return sharpenHere(filter, picture, bands);
        } catch (const std::bad_alloc&) {
            throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
        }
    }
    // A picture smaller than the kernel goes to the library, which refuses it with its own message.
    const bool small = qint64(picture.width()) * picture.height() <= kOneThreadPixels;
    // Each band carries the margin its kernel reads, so its rows come out as from the whole picture;
    // bands narrower than their margins are not worth it.
    const int margin = bandMargin(radius, sigma);
    bands = std::max(1, std::min(bands, picture.height() / std::max(1, 4 * margin)));
    if (picture.depth() != 32) bands = 1;
    try {
        MagickModule::functions(); // loaded and initialised before the limit is read
        // The copies into and out of GraphicsMagick run parallel loops of their own: the limit
        // covers them as well, or their idle threads spin beside the first paint.
        const OneThread oneThread(small || bands > 1);
        QImage result;
        if (bands == 1) {
            result = sharpenPiece(picture, radius, sigma, false);
        } else {
            result = QImage(picture.size(), picture.format());
            if (result.isNull()) throw std::bad_alloc();
            // The bands write their rows through these, taken once here: a QImage's own row access
            // is not for several threads at once.
            uchar* const rows = result.bits();
            const qsizetype rowBytes = result.bytesPerLine();
            const int height = picture.height();
            // Each band runs on a worker of the pool or on the calling thread, which takes bands too.
            WorkerPool::forEach(bands, bands, [&](int band) {
                const int top = height * band / bands;
                const int bottom = height * (band + 1) / bands;
                const int from = std::max(0, top - margin);
                const int to = std::min(height, bottom + margin);
                const QImage sharp = sharpenPiece(picture.copy(0, from, picture.width(), to - from), radius, sigma, true);
                const qsizetype bytes = std::min<qsizetype>(sharp.bytesPerLine(), rowBytes);
                for (int y = top; y < bottom; ++y)
                    std::memcpy(rows + y * rowBytes, sharp.constScanLine(y - from), static_cast<size_t>(bytes));
            });
        }
        result.setDotsPerMeterX(picture.dotsPerMeterX());
        result.setDotsPerMeterY(picture.dotsPerMeterY());
        result.setColorSpace(picture.colorSpace());
        return result;
    } catch (const std::bad_alloc&) {
        throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
    }
}

} // namespace platform
