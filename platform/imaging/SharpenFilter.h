#pragma once

#include <QImage>

#include <vector>

namespace platform {

// GraphicsMagick's sharpen (Q16 build) computed here, pixel for pixel as the library gives it, and
// many times faster. The library convolves each channel with a square kernel in single precision,
// adding the products row by row of the kernel, and that sum of products is not separable without
// changing its rounding. So each channel value is first estimated with the kernel split into a row
// and a column pass in double precision; the estimate, widened by a bound on the library's own
// rounding error, nearly always falls between two of the 8-bit output levels, and then gives the
// output directly. Only where the widened estimate straddles a level is the library's sum redone
// exactly, in its own order.
class SharpenFilter {
public:
    // The kernel the library builds for radius and sigma (radius 0: chosen from sigma). Both must be
    // in the range Sharpen accepts.
    SharpenFilter(double radius, double sigma);

    // Kernel width in pixels: the library refuses pictures narrower or lower than this.
    int width() const { return width_; }
    bool fits(const QImage& picture) const { return picture.width() >= width_ && picture.height() >= width_; }

    // The picture as the library gets it (32 bits, ARGB32 with alpha, RGB32 without).
    static QImage prepared(const QImage& picture);
    // Rows [top, bottom) of the prepared picture sharpened into the rows of result, a picture of the
    // same size in the same format whose row y starts at resultBits + y * resultBytesPerLine.
    // Any number of threads may run this at once on different rows.
    void sharpenRows(const QImage& prepared, uchar* resultBits, qsizetype resultBytesPerLine, int top, int bottom) const;

    // The estimate's bound on the distance between it and the library's value, in 16-bit levels.
    double bound() const { return bound_; }

private:
    template <int Channels, int Half>
    void sharpenRowsOf(const QImage& prepared, uchar* resultBits, qsizetype resultBytesPerLine, int top, int bottom) const;

    int width_;
    int half_;
    std::vector<float> kernel_;  // the library's normalised kernel, row by row
    std::vector<double> taps_;   // one row (and column) of the separable estimate
    double scale_;               // the estimate's factor on the product of the taps
    double centreExtra_;         // what the centre weight adds beyond the separable product
    double bound_;
    double clearance_;         // the distance from a step of the output that needs no exact sum
};

} // namespace platform
