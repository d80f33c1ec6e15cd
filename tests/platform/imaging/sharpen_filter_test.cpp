/*
 * Checks a sharpen filter against GraphicsMagick's own sharpen, reached through MagickModule,
 * pixel for pixel. Seeded noise, gradients, flat fills, a checkerboard and smoothly scaled display
 * copies of fixtures are sharpened both ways for several kernels and compared channel byte by
 * channel byte, with the first difference reported. Pictures smaller than the kernel must be
 * refused by both, the banded Sharpen entry point must give the library's result for several
 * formats and band counts, and Sharpen::sharpen must throw for a picture too small.
 */
#include "platform/base/Exceptions.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/Sharpen.h"
#include "platform/imaging/SharpenFilter.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using platform::MagickModule;
using platform::SharpenFilter;

namespace {

quint32 nextRandom(quint32& state)
{
    // A fixed arithmetic step that wraps modulo 2³² as unsigned, so the same seed always gives the
    // same pictures.
    state = state * 1664525u + 1013904223u;
    return state;
}

QImage filled(int width, int height, QImage::Format format, const std::function<QRgb(int, int)>& colour)
{
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, colour(x, y));
    return picture;
}

QImage noise(int width, int height, QImage::Format format, quint32 seed)
{
    quint32 state = seed;
    // The state is captured by reference so each pixel advances it, twice per pixel.
    return filled(width, height, format, [&](int, int) {
        const quint32 r = nextRandom(state);
        // The first draw's top three bytes give red, green and blue; the top byte of a second draw
        // gives alpha.
        return qRgba(r >> 24, (r >> 16) & 0xFF, (r >> 8) & 0xFF, (nextRandom(state) >> 24));
    });
}

// A picture as the program's display copy of a fixture: scaled smoothly to fit the box, 32 bits.
QImage displayCopy(const char* name, QSize box)
{
    const QImage decoded(testenv::fixture(QString::fromLatin1(name)));
    if (decoded.isNull()) return decoded;
    // The box-fitted size is computed first and then reached exactly, so rounding in the aspect
    // ratio cannot change it.
    const QImage scaled = decoded.scaled(decoded.size().scaled(box, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
    // Converted to the 32-bit format, with or without alpha, that the comparisons read as raw
    // words.
    return scaled.convertToFormat(scaled.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// GraphicsMagick's own sharpen of the whole picture; null when the library refuses it.
QImage librarySharpen(const QImage& picture, double radius, double sigma)
{
    QString error;
    // The error text is not used; a refusal shows as a null picture.
    return MagickModule::functions().sharpen(picture, radius, sigma, false, &error);
}

// The filter's sharpen of the whole picture, in the library's output format.
QImage filterSharpen(const QImage& picture, double radius, double sigma)
{
    const SharpenFilter filter(radius, sigma);
    // The filter reads the prepared copy, and the result is allocated with its size and format so
    // sharpenRows can write every row, 0 to the height, straight into the result's bytes at its
    // stride.
    const QImage prepared = SharpenFilter::prepared(picture);
    QImage result(prepared.size(), prepared.format());
    filter.sharpenRows(prepared, result.bits(), result.bytesPerLine(), 0, prepared.height());
    return result;
}

// Empty when the two are the same pixel for pixel; otherwise how many channels differ, by how much
// at most, and the first place.
std::string difference(const QImage& expected, const QImage& actual)
{
    // A size or format mismatch is reported before any pixels are read.
    if (expected.size() != actual.size() || expected.format() != actual.format()) return "size or format differs";
    int count = 0;
    int largest = 0;
    std::ostringstream first;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* e = reinterpret_cast<const quint32*>(expected.constScanLine(y));
        const auto* a = reinterpret_cast<const quint32*>(actual.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                const int d = std::abs(int((e[x] >> (8 * ch)) & 0xFF) - int((a[x] >> (8 * ch)) & 0xFF));
                if (d == 0) continue;
                // Only the first differing channel's place is recorded; later ones only add to the
                // count and the largest difference.
                if (count++ == 0) first << " first at " << x << "," << y << " channel " << ch;
                largest = std::max(largest, d);
            }
        }
    }
    if (count == 0) return std::string();
    return std::to_string(count) + " channels differ, by up to " + std::to_string(largest) + first.str();
}

struct Case {
    std::string name;
    QImage picture;
};

std::vector<Case> pictures()
{
    std::vector<Case> cases;
    // Every synthetic picture is made in both 32-bit formats, with and without alpha.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const std::string f = format == QImage::Format_RGB32 ? " RGB32" : " ARGB32";
        // The seed restarts at 7 for each format and rises by one per size, so each noise picture
        // differs from the others of its format.
        quint32 seed = 7;
        // 9 is the sigma-1 kernel width, so 9 × 9, 10 × 9 and 9 × 23 sit at or just above the
        // smallest size that fits.
        for (const QSize size : {QSize(9, 9), QSize(10, 9), QSize(9, 23), QSize(31, 17), QSize(64, 64), QSize(173, 97),
                                 QSize(760, 480)})
            cases.push_back({"noise " + std::to_string(size.width()) + "x" + std::to_string(size.height()) + f,
                             noise(size.width(), size.height(), format, seed++)});
        cases.push_back({"horizontal gradient" + f, filled(300, 40, format, [](int x, int) {
                             // x × 255 / 299 runs from 0 to 255 across the 300 columns.
                             return qRgba(x * 255 / 299, 255 - x * 255 / 299, (x * 7) & 0xFF, 255 - x * 200 / 299);
                         })});
        cases.push_back({"vertical gradient" + f, filled(37, 256, format, [](int, int y) {
                             return qRgba(y, y / 2, 255 - y, y);
                         })});
        cases.push_back({"diagonal gradient" + f, filled(129, 77, format, [](int x, int y) {
                             return qRgba((x + y) & 0xFF, (x * 2 + y) & 0xFF, (x + 3 * y) & 0xFF, 255);
                         })});
        // Levels at both ends of the range show clamping, where sharpening could push values past
        // 0 or 255.
        for (const int level : {0, 1, 128, 254, 255})
            cases.push_back({"flat " + std::to_string(level) + f, filled(41, 23, format, [level](int, int) {
                                 return qRgba(level, level, level, level);
                             })});
        cases.push_back({"checkerboard" + f, filled(50, 50, format, [](int x, int y) {
                             // Alternating opaque white and transparent black gives the largest
                             // step between neighbours in every channel.
                             return (x + y) % 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0);
                         })});
        cases.push_back({"grey noise" + f, [&] {
                             quint32 state = 99;
                             return filled(120, 80, format, [&](int, int) {
                                 const int g = int(nextRandom(state) >> 24);
                                 return qRgba(g, g, g, 255);
                             });
                         }()});
    }
    // Each fixture is scaled into two display boxes, giving real photographs and alpha pictures at
    // both sizes.
    for (const char* name : {"jpeg_canon_eos_d60_300dpi.jpg", "jpeg_sony_dsc-hx5v_gps.jpg",
                             "png_rgba_icc_exif_144dpi.png", "png_gray_alpha_72dpi.png"}) {
        for (const QSize box : {QSize(760, 480), QSize(1920, 1200)})
            cases.push_back({std::string("display copy of ") + name + " in " + std::to_string(box.width()),
                             displayCopy(name, box)});
    }
    return cases;
}

} // namespace

// The filter gives GraphicsMagick's pixels exactly, edges included, with and without alpha, for
// each kernel the program may ask for.
TEST(SharpenFilterTest, SameEveryPixelAsGraphicsMagick)
{
    const std::vector<Case> cases = pictures();
    for (const auto& [radius, sigma] : std::vector<std::pair<double, double>>{{0, 1}, {0, 0.5}, {0, 2}, {2, 1}}) {
        for (const Case& c : cases) {
            ASSERT_FALSE(c.picture.isNull()) << c.name;
            if (c.picture.width() > 300 && !(radius == 0 && sigma == 1)) continue; // the display copy's kernel
            const QImage expected = librarySharpen(c.picture, radius, sigma);
            // When the filter says the kernel does not fit, the library must refuse the picture as
            // well.
            if (!SharpenFilter(radius, sigma).fits(c.picture)) {
                EXPECT_TRUE(expected.isNull()) << c.name; // smaller than the kernel
                continue;
            }
            ASSERT_FALSE(expected.isNull()) << c.name;
            EXPECT_EQ(difference(expected, filterSharpen(c.picture, radius, sigma)), "")
                << c.name << ", radius " << radius << ", sigma " << sigma;
        }
    }
}

// The library refuses pictures narrower or lower than its kernel (nine pixels for sigma 1); the
// filter says it does not fit them either.
TEST(SharpenFilterTest, RefusesWhatGraphicsMagickRefuses)
{
    const SharpenFilter filter(0, 1);
    // Sigma 1 with radius 0 gives a 9-pixel kernel.
    EXPECT_EQ(filter.width(), 9);
    // Sizes below 9 in either direction, and exactly 9, probe both sides of the limit.
    for (const QSize size : {QSize(1, 1), QSize(1, 40), QSize(40, 1), QSize(2, 2), QSize(8, 8), QSize(8, 30),
                             QSize(30, 8), QSize(9, 9)}) {
        const QImage picture = noise(size.width(), size.height(), QImage::Format_RGB32, 3);
        const bool libraryTakes = !librarySharpen(picture, 0, 1).isNull();
        EXPECT_EQ(filter.fits(picture), libraryTakes) << size.width() << "x" << size.height();
    }
}

// Sharpen gives the library's result for the formats of display copies and any other picture,
// in one piece and in bands; pictures smaller than the kernel are still an error.
TEST(SharpenFilterTest, SharpenGivesTheLibrarysResult)
{
    const QImage base = noise(211, 157, QImage::Format_ARGB32, 11);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8,
                                        QImage::Format_RGB888}) {
        const QImage picture = base.convertToFormat(format);
        QImage expected = librarySharpen(picture, 0, 1);
        // Only 32-bit pictures have the library's result converted back to their own format; for
        // the others the library's format is the one expected.
        if (picture.depth() == 32) expected.convertTo(picture.format());
        // The result must not depend on how many bands the picture is split into.
        for (const int bands : {1, 3, 8}) {
            const QImage sharp = platform::Sharpen::sharpenInBands(picture, 0, 1, bands);
            EXPECT_EQ(sharp.format(), expected.format()) << "format " << format;
            EXPECT_EQ(difference(expected, sharp), "") << "format " << format << ", " << bands << " bands";
        }
    }
    // 8 pixels wide is less than the 9-pixel kernel.
    EXPECT_THROW(platform::Sharpen::sharpen(noise(8, 100, QImage::Format_RGB32, 1), 0, 1), platform::GMErrorException);
}
