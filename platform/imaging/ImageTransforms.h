#pragma once

#include <QImage>

namespace platform {

// Pixel conversions of whole pictures.
class ImageTransforms {
public:
    // The grey version of a picture as an 8-bit grey picture (Format_Grayscale8). Transparent parts
    // are first laid over white; the grey level is the luminance of ITU-R BT.601,
    // Y = 0.299 R + 0.587 G + 0.114 B, rounded. The resolution of the picture is kept. A null
    // picture gives a null picture.
    static QImage grayscale(const QImage& picture);

    // The picture laid over white, without alpha (Format_RGB32): what a writer puts in a file
    // that has no alpha channel. An opaque picture keeps its pixel values.
    static QImage flattenedOnWhite(const QImage& picture);

    // The picture in one of the 32-bit formats that painting and the writers take without
    // conversion: RGB32, ARGB32 and premultiplied ARGB32 are kept as they are; any other becomes
    // ARGB32 when it has alpha, else RGB32.
    static QImage as32Bit(const QImage& picture);
    // Whether the picture is in one of the formats that as32Bit keeps as it is.
    static bool is32Bit(const QImage& picture);
};

} // namespace platform
