/*
 * Converts whole pictures pixel by pixel: flattenedOnWhite blends straight-alpha pixels over white
 * into an opaque RGB32 copy, grayscale runs that result through fixed-point BT.601 weights into
 * one byte a pixel, and as32Bit hands back the picture untouched whenever is32Bit accepts its
 * format. Both pixel loops copy the dots-per-metre values across, so the resolution survives the
 * conversion.
 */
#include "platform/imaging/ImageTransforms.h"

#include <cstdint>

namespace platform {

namespace {

// Straight (not premultiplied) colour c with alpha a over white, in 0..255.
inline int overWhite(int c, int a)
{
    // Adding 127 before dividing by 255 rounds to the nearest level; e.g. c=0, a=128 gives (0 +
    // 32385 + 127) / 255 = 127.
    return (c * a + 255 * (255 - a) + 127) / 255;
}

} // namespace

QImage ImageTransforms::flattenedOnWhite(const QImage& picture)
{
    if (picture.isNull()) return QImage();
    if (!picture.hasAlphaChannel()) {
        // Without alpha nothing needs blending, so the conversion alone keeps every pixel value.
        QImage out = picture.convertToFormat(QImage::Format_RGB32);
        return out;
    }
    // ARGB32 holds straight colour, which the blend needs; a premultiplied source would otherwise
    // be blended twice.
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    if (out.isNull()) return QImage();
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = in[x];
            const int a = qAlpha(p);
            // An opaque pixel is copied unchanged, with its top byte forced to 0xff as RGB32
            // expects.
            line[x] = a == 255 ? (p | 0xff000000u)
                               : qRgb(overWhite(qRed(p), a), overWhite(qGreen(p), a), overWhite(qBlue(p), a));
        }
    }
    return out;
}

QImage ImageTransforms::grayscale(const QImage& picture)
{
    if (picture.isNull()) return QImage();
    // A picture that is already 8-bit grey comes back as it is, with no flattening or
    // recomputation.
    if (picture.format() == QImage::Format_Grayscale8) return picture;
    const QImage flat = flattenedOnWhite(picture);
    if (flat.isNull()) return QImage();
    QImage out(flat.size(), QImage::Format_Grayscale8);
    if (out.isNull()) return QImage();
    out.setDotsPerMeterX(flat.dotsPerMeterX());
    out.setDotsPerMeterY(flat.dotsPerMeterY());
    for (int y = 0; y < flat.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        uchar* line = out.scanLine(y);
        for (int x = 0; x < flat.width(); ++x) {
            const QRgb p = in[x];
            // 0.299, 0.587 and 0.114 in 16-bit fixed point; the weights add up to exactly 65536.
            const std::uint32_t luma = 19595u * qRed(p) + 38470u * qGreen(p) + 7471u * qBlue(p);
            // Adding 32768 before the 16-bit shift rounds half up; white gives (255 × 65536 +
            // 32768) >> 16 = 255, and the largest sum still fits in 32 bits.
            line[x] = static_cast<uchar>((luma + 32768u) >> 16);
        }
    }
    return out;
}

QImage ImageTransforms::as32Bit(const QImage& picture)
{
    if (is32Bit(picture)) return picture;
    // Only the alpha decides the target: a picture with alpha keeps it as ARGB32, any other
    // becomes RGB32.
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool ImageTransforms::is32Bit(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
    }
}

} // namespace platform
