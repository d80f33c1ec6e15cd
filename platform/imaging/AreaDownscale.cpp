#include "platform/imaging/AreaDownscale.h"

#include "platform/base/WorkerPool.h"

#include <QColorSpace>
#include <QRgb>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace platform {

namespace {

// The source pixels one destination pixel (or row) averages along one direction, as Qt's smooth
// scaling weighs them: the first with its partial weight, the next ones whole, the last with what
// remains of 2^14. Indices are clamped to the picture (a weight table that ran past its end would
// read nothing outside it).
struct Taps {
    int first = 0;       // index of the first source pixel
    int middle = 0;      // how many whole ones follow it
    std::uint32_t firstWeight = 0;
    std::uint32_t middleWeight = 0;
    std::uint32_t lastWeight = 0;
    int last = 0;        // index of the last source pixel
};

// The taps of every destination index when s source pixels become d < s: destination i starts at
// i * s / d (in 16.16 fixed point), its first pixel weighs the part of it that i covers, scaled to
// 2^14 for the whole destination pixel.
std::vector<Taps> tapsFor(int s, int d)
{
    std::vector<Taps> taps(static_cast<std::size_t>(d));
    const std::int64_t step = (static_cast<std::int64_t>(s) << 16) / d;
    const std::int64_t whole = ((static_cast<std::int64_t>(d) << 14) + s - 1) / s;
    std::int64_t position = 0;
    for (int i = 0; i < d; ++i, position += step) {
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.first = static_cast<int>(std::min<std::int64_t>(position >> 16, s - 1));
        const std::int64_t firstWeight = ((0x10000 - (position & 0xffff)) * whole) >> 16;
        std::int64_t rest = (1 << 14) - firstWeight;
        int middle = 0;
        while (rest > whole) {
            rest -= whole;
            ++middle;
        }
        t.firstWeight = static_cast<std::uint32_t>(firstWeight);
        t.middleWeight = static_cast<std::uint32_t>(whole);
        t.lastWeight = static_cast<std::uint32_t>(rest);
        t.middle = std::max(0, std::min(middle, s - 1 - t.first));
        t.last = std::min(t.first + middle + 1, s - 1);
    }
    return taps;
}

enum class Alpha { None, Premultiplied, Unassociated };

// One source row's horizontal sums for every destination column: four channels (blue, green, red,
// alpha) a column, each shifted right by four as Qt does before it weighs rows.
template <Alpha alpha>
void sumRow(const QRgb* row, const std::vector<Taps>& columns, QRgb* premultiplied, std::uint32_t* out)
{
    const QRgb* pixels = row;
    if (alpha == Alpha::Unassociated) {
        // Premultiplied once a pixel, as Qt converts the whole picture before it scales.
        const int width = columns.back().last + 1;
        for (int x = 0; x < width; ++x) premultiplied[x] = qPremultiply(row[x]);
        pixels = premultiplied;
    }
    const std::size_t count = columns.size();
    for (std::size_t x = 0; x < count; ++x) {
        const Taps& t = columns[x];
        const QRgb first = pixels[t.first];
        std::uint32_t b = qBlue(first) * t.firstWeight, g = qGreen(first) * t.firstWeight,
                      r = qRed(first) * t.firstWeight, a = 0;
        if (alpha != Alpha::None) a = qAlpha(first) * t.firstWeight;
        // The whole pixels weigh the same: their sum is weighed once (exact in integers).
        std::uint32_t mb = 0, mg = 0, mr = 0, ma = 0;
        const QRgb* p = pixels + t.first + 1;
        for (int k = 0; k < t.middle; ++k) {
            mb += qBlue(p[k]);
            mg += qGreen(p[k]);
            mr += qRed(p[k]);
            if (alpha != Alpha::None) ma += qAlpha(p[k]);
        }
        const QRgb last = pixels[t.last];
        b += mb * t.middleWeight + qBlue(last) * t.lastWeight;
        g += mg * t.middleWeight + qGreen(last) * t.lastWeight;
        r += mr * t.middleWeight + qRed(last) * t.lastWeight;
        if (alpha != Alpha::None) a += ma * t.middleWeight + qAlpha(last) * t.lastWeight;
        std::uint32_t* o = out + 4 * x;
        o[0] = b >> 4;
        o[1] = g >> 4;
        o[2] = r >> 4;
        o[3] = a >> 4;
    }
}

template <Alpha alpha>
void scaleBand(const QImage& source, uchar* target, qsizetype targetStride, const std::vector<Taps>& columns,
               const std::vector<Taps>& rows, int from, int to)
{
    const std::size_t width = columns.size();
    std::vector<std::uint32_t> sums(4 * width), middle(4 * width), lastSums(4 * width);
    std::vector<QRgb> premultiplied(alpha == Alpha::Unassociated ? static_cast<std::size_t>(source.width()) : 0);
    // The last row a destination row ends with is often the first the next one starts with.
    int lastRow = -1;
    auto rowSums = [&](int y, std::uint32_t* out) {
        sumRow<alpha>(reinterpret_cast<const QRgb*>(source.constScanLine(y)), columns, premultiplied.data(), out);
    };
    for (int y = from; y < to; ++y) {
        const Taps& t = rows[static_cast<std::size_t>(y)];
        if (t.first == lastRow) std::copy(lastSums.begin(), lastSums.end(), sums.begin());
        else rowSums(t.first, sums.data());
        std::fill(middle.begin(), middle.end(), 0u);
        for (int k = 0; k < t.middle; ++k) {
            rowSums(t.first + 1 + k, lastSums.data());
            for (std::size_t i = 0; i < 4 * width; ++i) middle[i] += lastSums[i];
        }
        rowSums(t.last, lastSums.data());
        lastRow = t.last;
        auto* out = reinterpret_cast<QRgb*>(target + y * targetStride);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t channel[4];
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = 4 * x + static_cast<std::size_t>(c);
                channel[c] = (sums[i] * t.firstWeight + middle[i] * t.middleWeight + lastSums[i] * t.lastWeight) >> 24;
            }
            const std::uint32_t a = alpha == Alpha::None ? 0xffu : channel[3];
            out[x] = (a << 24) | (channel[2] << 16) | (channel[1] << 8) | channel[0];
        }
    }
}

} // namespace

QImage AreaDownscale::scaled(const QImage& source, const QSize& size)
{
    const QImage::Format format = source.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return QImage();
    if (source.isNull() || size.width() <= 0 || size.height() <= 0 || size.width() >= source.width()
        || size.height() >= source.height())
        return QImage();
    try {
        const std::vector<Taps> columns = tapsFor(source.width(), size.width());
        const std::vector<Taps> rows = tapsFor(source.height(), size.height());
        QImage target(size, format == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (target.isNull()) return QImage();
        // In bands of destination rows on the workers free and on this thread; a band repeats at
        // most the one source row it shares with the band above.
        uchar* const bits = target.bits();
        const qsizetype stride = target.bytesPerLine();
        const int bands = std::min(size.height(), 4 * WorkerPool::threadCount());
        WorkerPool::forEach(bands, WorkerPool::threadCount(), [&](int band) {
            const int from = size.height() * band / bands, to = size.height() * (band + 1) / bands;
            switch (format) {
            case QImage::Format_RGB32: scaleBand<Alpha::None>(source, bits, stride, columns, rows, from, to); break;
            case QImage::Format_ARGB32:
                scaleBand<Alpha::Unassociated>(source, bits, stride, columns, rows, from, to);
                break;
            default: scaleBand<Alpha::Premultiplied>(source, bits, stride, columns, rows, from, to); break;
            }
        });
        target.setDotsPerMeterX(source.dotsPerMeterX());
        target.setDotsPerMeterY(source.dotsPerMeterY());
        target.setOffset(source.offset());
        target.setColorSpace(source.colorSpace());
        target.setDevicePixelRatio(source.devicePixelRatio());
        for (const QString& key : source.textKeys()) target.setText(key, source.text(key));
        return target;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

} // namespace platform
