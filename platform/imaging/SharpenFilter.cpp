// Built with floating-point contraction off (see CMakeLists.txt): the library's sums are plain
// products and additions, each rounded, and a fused multiply-add would round differently.
#include "platform/imaging/SharpenFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {
// The constants of the library's Q16 build, as it writes them.
constexpr double kPi = 3.14159265358979323846264338327950288419716939937510;
constexpr double kSqrt2Pi = 2.50662827463100024161235523934010416269302368164062;
constexpr double kEpsilon = 1.0e-12;
constexpr double kMaxLevel = 65535.0;
// The unit roundoff of single precision.
constexpr double kFloatRoundoff = 1.0 / 16777216.0;

// The library's kernel width for a radius of 0: where the one-dimensional Gaussian falls below one
// 16-bit level.
int kernelWidth(double radius, double sigma)
{
    if (radius > 0.0) return static_cast<int>(2.0 * std::ceil(radius) + 1.0);
    double epsilon = 1.0 / kMaxLevel;
    if (epsilon < kEpsilon) epsilon = kEpsilon;
    long width = 5;
    for (;;) {
        double normalize = 0.0;
        for (long u = -width / 2; u <= width / 2; u++)
            normalize += std::exp(-(static_cast<double>(u) * u) / (2.0 * sigma * sigma)) / (kSqrt2Pi * sigma);
        const long u = width / 2;
        const double value = std::exp(-(static_cast<double>(u) * u) / (2.0 * sigma * sigma)) / (kSqrt2Pi * sigma) / normalize;
        if (value < epsilon) break;
        width += 2;
    }
    return static_cast<int>(width - 2);
}

// The 16-bit level the library stores for a channel's sum.
inline unsigned levelOf(float sum)
{
    return sum < 0.0f ? 0u : sum > 65535.0f ? 65535u : static_cast<unsigned>(static_cast<std::uint16_t>(sum + 0.5f));
}

// The 8-bit output of channel ch (0 blue, 1 green, 2 red, 3 alpha) for a sum: the library holds
// alpha as opacity and writes it back as 255 less the opacity's level.
inline unsigned outputOf(float sum, int ch)
{
    const unsigned level = levelOf(sum);
    return ch == 3 ? (65535u - level) / 257u : level / 257u;
}

// A channel's 16-bit value as the library reads it (alpha as opacity).
inline float inputOf(quint32 pixel, int ch)
{
    const unsigned byte = (pixel >> (8 * ch)) & 0xFFu;
    return static_cast<float>(ch == 3 ? 65535u - 257u * byte : 257u * byte);
}
} // namespace

SharpenFilter::SharpenFilter(double radius, double sigma)
{
    width_ = kernelWidth(radius, sigma);
    half_ = width_ / 2;
    const int w = width_;
    // The library's sharpen kernel: a Gaussian whose centre weight is replaced by minus twice the
    // sum of the weights, then normalised by its convolution.
    std::vector<double> kernel(static_cast<size_t>(w) * w);
    size_t i = 0;
    double sum = 0.0;
    for (long v = -w / 2; v <= w / 2; v++) {
        for (long u = -w / 2; u <= w / 2; u++) {
            const double alpha = std::exp(-(static_cast<double>(u) * u + static_cast<double>(v) * v) / (2.0 * sigma * sigma));
            kernel[i] = alpha / (2.0 * kPi * sigma * sigma);
            sum += kernel[i];
            i++;
        }
    }
    kernel[i / 2] = (-2.0) * sum;
    double normalize = 0.0;
    for (const double weight : kernel) normalize += weight;
    if (std::fabs(normalize) <= kEpsilon) normalize = 1.0;
    normalize = 1.0 / normalize;
    kernel_.resize(kernel.size());
    for (size_t k = 0; k < kernel.size(); ++k) kernel_[k] = static_cast<float>(normalize * kernel[k]);

    // The estimate: every weight but the centre is (up to its rounding to single precision) the
    // product of two taps; it works in 8-bit units, scaled to 16-bit levels by 257.
    taps_.resize(static_cast<size_t>(w));
    for (int u = -half_; u <= half_; ++u)
        taps_[static_cast<size_t>(u + half_)] = std::exp(-(static_cast<double>(u) * u) / (2.0 * sigma * sigma));
    scale_ = 257.0 * normalize / (2.0 * kPi * sigma * sigma);
    const double centreTap = taps_[static_cast<size_t>(half_)];
    centreExtra_ = 257.0 * static_cast<double>(kernel_[kernel_.size() / 2]) - scale_ * centreTap * centreTap;

    // The library's sum adds w*w rounded products in order: each product errs by at most one
    // roundoff of itself, each addition by one roundoff of the running sum, which is at most the
    // sum of the weights so far times the largest level. The estimate errs by the weights' rounding
    // to single precision and a little double-precision rounding.
    double running = 0.0;
    double runningSums = 0.0;
    double total = 0.0;
    for (const float weight : kernel_) {
        running += std::fabs(static_cast<double>(weight));
        runningSums += running;
        total += std::fabs(static_cast<double>(weight));
    }
    const double n = static_cast<double>(kernel_.size());
    const double librarySum = kFloatRoundoff * (kMaxLevel * total + kMaxLevel * runningSums * (1.0 + kFloatRoundoff) + 2.0 * n);
    const double estimate = kMaxLevel * total * (kFloatRoundoff + 1e-12) + 1e-4;
    bound_ = (librarySum + estimate) * 1.001;
    // The bound, and a rounding of the library's added half at the largest levels (1/256), and a
    // rounding of the step computation.
    clearance_ = bound_ + 1.0 / 256 + 1e-3;
}

QImage SharpenFilter::prepared(const QImage& picture)
{
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void SharpenFilter::sharpenRows(const QImage& prepared, uchar* resultBits, qsizetype resultBytesPerLine, int top,
                                int bottom) const
{
    // Without alpha the library leaves the opacity out of its sums and writes every pixel opaque.
    // The display copy's kernel (sigma 1: nine pixels) has its loops unrolled.
    const bool matte = prepared.format() == QImage::Format_ARGB32;
    if (half_ == 4) {
        if (matte)
            sharpenRowsOf<4, 4>(prepared, resultBits, resultBytesPerLine, top, bottom);
        else
            sharpenRowsOf<3, 4>(prepared, resultBits, resultBytesPerLine, top, bottom);
    } else {
        if (matte)
            sharpenRowsOf<4, 0>(prepared, resultBits, resultBytesPerLine, top, bottom);
        else
            sharpenRowsOf<3, 0>(prepared, resultBits, resultBytesPerLine, top, bottom);
    }
}

// Half: the kernel's half width when known at compile time, 0 when it is half_.
template <int Channels, int Half>
void SharpenFilter::sharpenRowsOf(const QImage& prepared, uchar* resultBits, qsizetype resultBytesPerLine, int top,
                                  int bottom) const
{
    const int width = prepared.width();
    const int height = prepared.height();
    const int h = Half > 0 ? Half : half_;
    const int w = 2 * h + 1;
    const double* const taps = taps_.data() + h; // taps[-h] .. taps[h], the same either side
    const uchar* const sourceBits = prepared.constBits();
    const qsizetype sourceBytesPerLine = prepared.bytesPerLine();
    auto sourceRow = [&](int y) {
        return reinterpret_cast<const quint32*>(sourceBits + std::clamp(y, 0, height - 1) * sourceBytesPerLine);
    };
    // A channel in 8-bit units as the estimate takes it: alpha as opacity.
    auto unitsOf = [](quint32 pixel, int ch) -> int {
        const int byte = static_cast<int>((pixel >> (8 * ch)) & 0xFFu);
        return ch == 3 ? 255 - byte : byte;
    };

    // For one row, a channel at a time: the column sums (the vertical pass) with h pixels repeated
    // at either end as the library repeats the edge pixels, then the row sums of those.
    const int padded = width + 2 * h;
    std::vector<double> columns(static_cast<size_t>(padded));
    std::vector<double> estimates(static_cast<size_t>(width) * Channels);
    std::vector<const quint32*> rows(static_cast<size_t>(w));

    for (int y = top; y < bottom; ++y) {
        for (int v = 0; v < w; ++v) rows[static_cast<size_t>(v)] = sourceRow(y - h + v);
        const quint32* const centreRow = rows[static_cast<size_t>(h)];
        for (int ch = 0; ch < Channels; ++ch) {
            double* const col = columns.data() + h;
            const quint32* const centre = centreRow;
            for (int x = 0; x < width; ++x) col[x] = taps[0] * unitsOf(centre[x], ch);
            // The taps are symmetric: the two rows at the same distance are added first, exactly.
            for (int v = 1; v <= h; ++v) {
                const quint32* const above = rows[static_cast<size_t>(h - v)];
                const quint32* const below = rows[static_cast<size_t>(h + v)];
                const double tap = taps[v];
                for (int x = 0; x < width; ++x)
                    col[x] += tap * static_cast<double>(unitsOf(above[x], ch) + unitsOf(below[x], ch));
            }
            for (int x = 1; x <= h; ++x) {
                col[-x] = col[0];
                col[width - 1 + x] = col[width - 1];
            }
            double* const estimate = estimates.data() + static_cast<size_t>(ch) * width;
            for (int x = 0; x < width; ++x) {
                double across = taps[0] * col[x];
                for (int u = 1; u <= h; ++u) across += taps[u] * (col[x - u] + col[x + u]);
                estimate[x] = scale_ * across + centreExtra_ * unitsOf(centre[x], ch);
            }
        }

        quint32* const out = reinterpret_cast<quint32*>(resultBits + y * resultBytesPerLine);
        for (int x = 0; x < width; ++x) {
            quint32 pixel = Channels == 4 ? 0u : 0xFF000000u;
            for (int ch = 0; ch < Channels; ++ch) {
                const double estimate = estimates[static_cast<size_t>(ch) * width + x];
                if (ch < 3) {
                    // A colour's output steps up where the sum reaches 257 times it, less a half
                    // (within a rounding of the half): well clear of both steps around the
                    // estimate, the output is the step below it.
                    // (The step is truncated, not floored: floor is a library call on the oldest
                    // processors this is built for. A step off by one fails the clearance.)
                    const double above = estimate + 0.5;
                    const int step = above >= 0.0 && above < 65792.0 ? static_cast<int>(above * (1.0 / 257.0)) : -1;
                    const double past = above - 257.0 * step;
                    if (step >= 0 && step <= 255 && past > clearance_ && past < 257.0 - clearance_) {
                        pixel |= static_cast<quint32>(step) << (8 * ch);
                        continue;
                    }
                }
                const unsigned low = outputOf(static_cast<float>(estimate - bound_), ch);
                const unsigned high = outputOf(static_cast<float>(estimate + bound_), ch);
                unsigned value = low;
                if (low != high) {
                    // Too close to a level to tell: the library's own sum, in its order.
                    float sum = 0.0f;
                    const float* k = kernel_.data();
                    for (int v = 0; v < w; ++v, k += w) {
                        const quint32* const row = rows[static_cast<size_t>(v)];
                        for (int u = 0; u < w; ++u) sum += k[u] * inputOf(row[std::clamp(x - h + u, 0, width - 1)], ch);
                    }
                    value = outputOf(sum, ch);
                }
                pixel |= value << (8 * ch);
            }
            out[x] = pixel;
        }
    }
}

} // namespace platform
