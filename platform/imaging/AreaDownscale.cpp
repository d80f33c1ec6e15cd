#include "platform/imaging/AreaDownscale.h"

#include "platform/base/WorkerPool.h"
#include "platform/imaging/PictureView.h"

#include <QSysInfo>
#include <QRgb>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One destination column's sums of sumRow, a channel at a time.
void sumRowPlain(const QRgb* pixels, const std::vector<Taps>& columns, std::size_t x, std::uint32_t* out)
{
    const Taps& t = columns[x];
    const QRgb first = pixels[t.first];
    std::uint32_t b = qBlue(first) * t.firstWeight, g = qGreen(first) * t.firstWeight, r = qRed(first) * t.firstWeight,
                  a = qAlpha(first) * t.firstWeight;
    std::uint32_t mb = 0, mg = 0, mr = 0, ma = 0;
    const QRgb* p = pixels + t.first + 1;
    for (int k = 0; k < t.middle; ++k) {
        mb += qBlue(p[k]);
        mg += qGreen(p[k]);
        mr += qRed(p[k]);
        ma += qAlpha(p[k]);
    }
    const QRgb last = pixels[t.last];
    b += mb * t.middleWeight + qBlue(last) * t.lastWeight;
    g += mg * t.middleWeight + qGreen(last) * t.lastWeight;
    r += mr * t.middleWeight + qRed(last) * t.lastWeight;
    a += ma * t.middleWeight + qAlpha(last) * t.lastWeight;
    std::uint32_t* o = out + 4 * x;
    o[0] = b >> 4;
    o[1] = g >> 4;
    o[2] = r >> 4;
    o[3] = a >> 4;
}

// Qt's premultiplication of a row (as qPremultiply, a pixel at a time): each colour c becomes
// (v + (v >> 8) + 0x80) >> 8 with v = c * alpha; alpha stays.
void premultiplyRow(const QRgb* row, int width, QRgb* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    // The alpha lanes keep alpha itself (the arithmetic of the colours would make it smaller).
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        __m128i result[2];
        for (int half2 = 0; half2 < 2; ++half2) {
            const __m128i c = half2 == 0 ? _mm_unpacklo_epi8(pixels, zero) : _mm_unpackhi_epi8(pixels, zero);
            // Each pixel's alpha in its four lanes.
            __m128i a = _mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            __m128i v = _mm_mullo_epi16(c, a);
            v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), half), 8);
            result[half2] = _mm_or_si128(_mm_and_si128(alphaLanes, c), _mm_andnot_si128(alphaLanes, v));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(result[0], result[1]));
    }
#endif
    for (; x < width; ++x) out[x] = qPremultiply(row[x]);
}

// One source row's horizontal sums for every destination column: four channels (blue, green, red,
// alpha) a column, each shifted right by four as Qt does before it weighs rows. The whole pixels
// between a column's first and last weigh the same: their sum is weighed once (exact in integers).
void sumRow(const QRgb* pixels, const std::vector<Taps>& columns, std::uint32_t* out)
{
    const std::size_t count = columns.size();
#if defined(__SSE2__)
    // Four channels at once in 16-bit lanes: sums of up to 128 whole pixels fit a signed lane, and
    // the weighted sums (below 2^23 a channel) a 32-bit one.
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t x = 0; x < count; ++x) {
        const Taps& t = columns[x];
        if (t.middle > 128) {
            // Shrinking more than a hundredfold: the plain sums below.
            sumRowPlain(pixels, columns, x, out);
            continue;
        }
        const __m128i first = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixels[t.first])), zero);
        const __m128i last = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixels[t.last])), zero);
        // first and last channel by channel, weighed and added in one step.
        __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(first, last),
                                     _mm_set1_epi32(static_cast<int>(t.firstWeight | (t.lastWeight << 16))));
        if (t.middle > 0) {
            const QRgb* p = pixels + t.first + 1;
            __m128i middle = zero;
            int k = 0;
            for (; k + 2 <= t.middle; k += 2)
                middle = _mm_add_epi16(middle, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero));
            middle = _mm_add_epi16(middle, _mm_srli_si128(middle, 8));
            if (k < t.middle)
                middle = _mm_add_epi16(middle, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[k])), zero));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(middle, zero),
                                                    _mm_set1_epi32(static_cast<int>(t.middleWeight))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_srli_epi32(sum, 4));
    }
#else
    for (std::size_t x = 0; x < count; ++x) sumRowPlain(pixels, columns, x, out);
#endif
}

// A destination row from the sums of its first, whole and last source rows, weighed as Qt does:
// each channel's byte, in the order the sums hold them (blue, green, red, alpha: a 32-bit pixel's
// bytes in memory on this little-endian machine).
void weighRows(const std::uint32_t* first, const std::uint32_t* middle, const std::uint32_t* last,
               std::uint32_t firstWeight, std::uint32_t middleWeight, std::uint32_t lastWeight, uchar* out,
               std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time; the products and their sum stay below 2^32, so 32-bit lanes hold them.
    const __m128i wf = _mm_set1_epi32(static_cast<int>(firstWeight));
    const __m128i wm = _mm_set1_epi32(static_cast<int>(middleWeight));
    const __m128i wl = _mm_set1_epi32(static_cast<int>(lastWeight));
    auto multiply = [](__m128i a, __m128i w) {
        // The low halves of the four 64-bit products (SSE2 multiplies two lanes at a time).
        const __m128i even = _mm_mul_epu32(a, w);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), w);
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    };
    auto weigh = [&](std::size_t at) {
        auto load = [at](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(multiply(load(first), wf), multiply(load(middle), wm)),
                                          multiply(load(last), wl));
        return _mm_srli_epi32(sum, 24);
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i low = _mm_packs_epi32(weigh(i), weigh(i + 4));
        const __m128i high = _mm_packs_epi32(weigh(i + 8), weigh(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<uchar>((first[i] * firstWeight + middle[i] * middleWeight + last[i] * lastWeight) >> 24);
}

// A source row as the 32-bit premultiplied pixels Qt scales: premultiplied from unassociated alpha
// (as Qt converts the whole picture before it scales), or, for a grey or indexed picture, its
// pixels as Qt converts them to 32 bits (opaque ones need no premultiplying).
class RowReader {
public:
    explicit RowReader(const QImage& source)
        : source_(source), converted_(static_cast<std::size_t>(source.width()))
    {
        if (source.format() == QImage::Format_Indexed8) {
            table_ = source.colorTable();
            for (QRgb& c : table_) c = qPremultiply(c);
            table_.resize(256);
        }
    }
    const QRgb* row(int y)
    {
        const uchar* line = source_.constScanLine(y);
        const int width = source_.width();
        QRgb* out = converted_.data();
        switch (source_.format()) {
        case QImage::Format_ARGB32: premultiplyRow(reinterpret_cast<const QRgb*>(line), width, out); break;
        case QImage::Format_Grayscale8:
            for (int x = 0; x < width; ++x) out[x] = 0xff000000u | (0x010101u * line[x]);
            break;
        case QImage::Format_Grayscale16: {
            const auto* grey = reinterpret_cast<const quint16*>(line);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = grey[x];
                out[x] = 0xff000000u | (0x010101u * ((v + 128 - ((v + 128) >> 8)) >> 8));
            }
            break;
        }
        case QImage::Format_Indexed8:
            for (int x = 0; x < width; ++x) out[x] = table_[line[x]];
            break;
        default: break;
        }
        return out;
    }

private:
    const QImage& source_;
    QVector<QRgb> table_;
    std::vector<QRgb> converted_;
};

void scaleBand(const QImage& source, bool opaque, uchar* target, qsizetype targetStride,
               const std::vector<Taps>& columns, const std::vector<Taps>& rows, int from, int to)
{
    const std::size_t width = columns.size();
    std::vector<std::uint32_t> sums(4 * width), middle(4 * width), lastSums(4 * width);
    RowReader reader(source);
    // The last row a destination row ends with is often the first the next one starts with.
    int lastRow = -1;
    auto rowSums = [&](int y, std::uint32_t* out) { sumRow(reader.row(y), columns, out); };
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
        uchar* line = target + y * targetStride;
        weighRows(sums.data(), middle.data(), lastSums.data(), t.firstWeight, t.middleWeight, t.lastWeight, line, 4 * width);
        // An opaque picture's copy is opaque, as Qt's scaling of opaque pixels makes it.
        if (opaque) {
            auto* pixels = reinterpret_cast<QRgb*>(line);
            for (std::size_t x = 0; x < width; ++x) pixels[x] |= 0xff000000u;
        }
    }
}

} // namespace

QImage AreaDownscale::scaled(const QImage& source, const QSize& size)
{
    // The rows are written as bytes in a little-endian pixel's order; elsewhere Qt scales.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return QImage();
    const QImage::Format format = source.format();
    if (format != QImage::Format_ARGB32 && format != QImage::Format_Grayscale8 && format != QImage::Format_Grayscale16
        && format != QImage::Format_Indexed8)
        return QImage();
    if (source.isNull() || size.width() <= 0 || size.height() <= 0 || size.width() >= source.width()
        || size.height() >= source.height())
        return QImage();
    try {
        const std::vector<Taps> columns = tapsFor(source.width(), size.width());
        const std::vector<Taps> rows = tapsFor(source.height(), size.height());
        // As Qt: a picture with alpha is scaled premultiplied, an opaque one into opaque pixels.
        const bool opaque = format != QImage::Format_ARGB32 && !source.hasAlphaChannel();
        QImage target(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (target.isNull()) return QImage();
        // In bands of destination rows on the workers free and on this thread; a band repeats at
        // most the one source row it shares with the band above.
        uchar* const bits = target.bits();
        const qsizetype stride = target.bytesPerLine();
        const int bands = std::min(size.height(), 4 * WorkerPool::threadCount());
        WorkerPool::forEach(bands, WorkerPool::threadCount(), [&](int band) {
            const int from = size.height() * band / bands, to = size.height() * (band + 1) / bands;
            scaleBand(source, opaque, bits, stride, columns, rows, from, to);
        });
        PictureView::copyAttachments(source, target);
        return target;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

} // namespace platform
