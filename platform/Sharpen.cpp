#include "platform/Sharpen.h"

#include "platform/Exceptions.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace platform {

namespace {

// Picture pixels; far beyond any sharpening a user would want.
constexpr double kLargest = 50;

// GraphicsMagick (as Debian builds it) works with 16-bit samples; a Gaussian tap smaller than one
// step of those is left out of the kernel.
constexpr double kSmallestTap = 1.0 / 65535.0;

// The four samples of one pixel in memory order, worked on together.
typedef float Lanes __attribute__((vector_size(16)));
typedef int IntLanes __attribute__((vector_size(16)));
typedef unsigned char ByteLanes __attribute__((vector_size(4)));

double gaussian(int offset, double sigma)
{
    return std::exp(-static_cast<double>(offset) * offset / (2.0 * sigma * sigma));
}

// The odd kernel width in picture pixels, as GraphicsMagick chooses it: from the radius when one
// is given, else the widest kernel (from 5 taps up) whose outermost tap of the normalised
// Gaussian is still at least one 16-bit step.
int kernelWidth(double radius, double sigma)
{
    if (radius > 0) return static_cast<int>(2.0 * std::ceil(radius) + 1.0);
    for (int width = 5;; width += 2) {
        double sum = 0;
        for (int u = -width / 2; u <= width / 2; ++u) sum += gaussian(u, sigma);
        if (gaussian(width / 2, sigma) / sum < kSmallestTap) return width - 2;
    }
}

// GraphicsMagick sharpens the transparency (255 − alpha) like the colours. A pixel's alpha byte
// is the last in memory on a little-endian machine and the first on a big-endian one.
constexpr bool kAlphaLast = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
const Lanes kAlphaSign = kAlphaLast ? Lanes{1, 1, 1, -1} : Lanes{-1, 1, 1, 1};
const Lanes kAlphaFlip8 = kAlphaLast ? Lanes{0, 0, 0, 255} : Lanes{255, 0, 0, 0};
const Lanes kAlphaFlip16 = kAlphaLast ? Lanes{0, 0, 0, 65535} : Lanes{65535, 0, 0, 0};

// Red, green, blue and the transparency of the pixel at `pixel`, in memory order.
inline Lanes load(const uchar* pixel)
{
    ByteLanes bytes;
    std::memcpy(&bytes, pixel, sizeof bytes);
    return __builtin_convertvector(bytes, Lanes) * kAlphaSign + kAlphaFlip8;
}

// The most taps on either side of the centre that get a loop unrolled for them.
constexpr int kLargestUnrolledReach = 6;

// Blurs one row along x: out[x] = Σ taps[|j|] · wide[x + reach + j], j from −reach to reach.
// kReach is the reach when it is fixed at compile time, else 0.
template <int kReach>
void blurAlongX(const Lanes* wide, Lanes* out, std::size_t count, const float* taps, int reach)
{
    const int r = kReach > 0 ? kReach : reach;
    Lanes t[kLargestUnrolledReach + 1];
    if (kReach > 0) {
        for (int j = 0; j <= kReach; ++j) t[j] = Lanes{taps[j], taps[j], taps[j], taps[j]};
    }
    for (std::size_t x = 0; x < count; ++x) {
        const Lanes* c = wide + x + r;
        Lanes sum;
        if (kReach > 0) {
            sum = t[0] * c[0];
            for (int j = 1; j <= kReach; ++j) sum += t[j] * (c[-j] + c[j]);
        } else {
            sum = taps[0] * c[0];
            for (int j = 1; j <= r; ++j) sum += taps[j] * (c[-j] + c[j]);
        }
        out[x] = sum;
    }
}

// Blurs the rows along y (rows[reach] is the centre row) and sharpens the source row `in` into
// `out`: p + amount · (p − blur), rounded to GraphicsMagick's 16-bit levels and cut down to
// 8 bits as it writes them out (level / 257, rounded down).
template <int kReach>
void sharpenRow(const Lanes* const* rows, const uchar* in, uchar* out, std::size_t count, const float* taps, int reach,
                float amount)
{
    const int r = kReach > 0 ? kReach : reach;
    const Lanes* row[2 * kLargestUnrolledReach + 1];
    Lanes t[kLargestUnrolledReach + 1];
    if (kReach > 0) {
        for (int j = 0; j <= 2 * kReach; ++j) row[j] = rows[j];
        for (int j = 0; j <= kReach; ++j) t[j] = Lanes{taps[j], taps[j], taps[j], taps[j]};
    }
    const Lanes zero = {0, 0, 0, 0};
    const Lanes top = {65535.5f, 65535.5f, 65535.5f, 65535.5f};
    for (std::size_t x = 0; x < count; ++x) {
        Lanes blur;
        if (kReach > 0) {
            blur = t[0] * row[kReach][x];
            for (int j = 1; j <= kReach; ++j) blur += t[j] * (row[kReach - j][x] + row[kReach + j][x]);
        } else {
            blur = taps[0] * rows[r][x];
            for (int j = 1; j <= r; ++j) blur += taps[j] * (rows[r - j][x] + rows[r + j][x]);
        }
        const Lanes p = load(in + 4 * x);
        Lanes v = 257.0f * (p + amount * (p - blur)) + 0.5f;
        v = v < zero ? zero : v;
        v = v > top ? top : v;
        const Lanes level = __builtin_convertvector(__builtin_convertvector(v, IntLanes), Lanes) * kAlphaSign + kAlphaFlip16;
        const ByteLanes bytes =
            __builtin_convertvector(__builtin_convertvector((level + 0.5f) * (1.0f / 257.0f), IntLanes), ByteLanes);
        std::memcpy(out + 4 * x, &bytes, sizeof bytes);
    }
}

// The sharpening is GraphicsMagick's: a convolution with the kernel whose taps are the Gaussian
// g(u,v) = exp(-(u² + v²) / 2σ²) everywhere but at the centre, which holds -2 Σg, the whole
// kernel divided by its sum. Written out, with W the sum of the one-dimensional taps (so that
// Σg = W²), the result is
//     p + W² / (W² + 1) · (p − blur(p)),
// where blur is the normalised Gaussian blur: separable, so each pixel costs two short passes
// instead of width² products. Beyond the picture's edges the edge pixels repeat. The result is
// rounded to GraphicsMagick's 16-bit levels and cut down to 8 bits as it writes them out; the
// transparency is sharpened like the colours (an opaque picture stays opaque).
class Sharpener {
public:
    Sharpener(const QImage& source, QImage& result, int width, double sigma)
        : source_(source), result_(result), reach_(width / 2), columns_(source.width()), rows_(source.height())
    {
        double sum = 0;
        for (int u = -reach_; u <= reach_; ++u) sum += gaussian(u, sigma);
        // Centre first, then one side: the kernel is symmetric.
        for (int u = 0; u <= reach_; ++u) taps_.push_back(static_cast<float>(gaussian(u, sigma) / sum));
        amount_ = static_cast<float>(sum * sum / (sum * sum + 1.0));
        widened_.resize(static_cast<std::size_t>(columns_ + 2 * reach_));
        blurred_.resize(static_cast<std::size_t>(width) * columns_);
        ringRow_.assign(static_cast<std::size_t>(width), -1);
    }

    void run()
    {
        switch (reach_) {
        case 1: run<1>(); break;
        case 2: run<2>(); break;
        case 3: run<3>(); break;
        case 4: run<4>(); break;
        case 5: run<5>(); break;
        case 6: run<6>(); break;
        default: run<0>(); break;
        }
    }

private:
    template <int kReach>
    void run()
    {
        std::vector<const Lanes*> window(static_cast<std::size_t>(2 * reach_ + 1));
        for (int y = 0; y < rows_; ++y) {
            for (int k = 0; k <= 2 * reach_; ++k)
                window[static_cast<std::size_t>(k)] = horizontal<kReach>(std::clamp(y - reach_ + k, 0, rows_ - 1));
            sharpenRow<kReach>(window.data(), source_.constScanLine(y), result_.scanLine(y),
                               static_cast<std::size_t>(columns_), taps_.data(), reach_, amount_);
        }
    }

    // Row y of the picture blurred along x, kept in a ring of as many rows as the kernel is tall.
    template <int kReach>
    const Lanes* horizontal(int y)
    {
        const std::size_t slot = static_cast<std::size_t>(y) % ringRow_.size();
        Lanes* row = blurred_.data() + slot * static_cast<std::size_t>(columns_);
        if (ringRow_[slot] == y) return row;
        ringRow_[slot] = y;
        const uchar* in = source_.constScanLine(y);
        Lanes* wide = widened_.data();
        for (int x = 0; x < columns_; ++x) wide[x + reach_] = load(in + 4 * x);
        std::fill(wide, wide + reach_, wide[reach_]);
        std::fill(wide + reach_ + columns_, wide + 2 * reach_ + columns_, wide[reach_ + columns_ - 1]);
        blurAlongX<kReach>(wide, row, static_cast<std::size_t>(columns_), taps_.data(), reach_);
        return row;
    }

    const QImage& source_;
    QImage& result_;
    const int reach_;
    const int columns_;
    const int rows_;
    std::vector<float> taps_;
    float amount_ = 0;
    std::vector<Lanes> widened_;
    std::vector<Lanes> blurred_;
    std::vector<int> ringRow_;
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
    const int width = kernelWidth(radius, sigma);
    if (picture.width() < width || picture.height() < width)
        throw GMErrorException(QStringLiteral("Unable to sharpen image (image smaller than radius)"));
    try {
        const bool alpha = picture.hasAlphaChannel();
        const QImage source = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        QImage result(source.size(), source.format());
        if (source.isNull() || result.isNull())
            throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
        Sharpener(source, result, width, sigma).run();
        if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
        result.setDotsPerMeterX(picture.dotsPerMeterX());
        result.setDotsPerMeterY(picture.dotsPerMeterY());
        result.setColorSpace(picture.colorSpace());
        return result;
    } catch (const std::bad_alloc&) {
        throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
    }
}

} // namespace platform
