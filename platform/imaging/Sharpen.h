#pragma once

#include <QImage>

namespace platform {

// Unsharp detail enhancement of a picture: GraphicsMagick's sharpen, pixel for pixel, computed by
// SharpenFilter; a picture smaller than the kernel goes to the library itself, which refuses it.
class Sharpen {
public:
    // radius and sigma in picture pixels, as GraphicsMagick takes them (radius 0: chosen from sigma).
    // The result keeps the picture's size, its alpha and, for 32-bit pictures, its format. An empty picture is given back unchanged.
    // Throws GMErrorException when GraphicsMagick reports an error (a picture smaller than the
    // kernel), and for a sigma that is not above 0 or a radius or sigma beyond 50.
    static QImage sharpen(const QImage& picture, double radius, double sigma);
    // The same, in up to `bands` horizontal bands sharpened at once; the result is the same as in
    // one piece. sharpen chooses the count itself.
    static QImage sharpenInBands(const QImage& picture, double radius, double sigma, int bands);
};

} // namespace platform
