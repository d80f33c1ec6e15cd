#include "platform/Exceptions.h"
#include "platform/GraphicsMagick.h"
#include "platform/Sharpen.h"

#include <QImage>

#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

using platform::Sharpen;

namespace {

// A soft vertical edge from dark grey to light grey over a few pixels.
QImage softEdge(QImage::Format format)
{
    QImage picture(40, 10, format);
    for (int x = 0; x < picture.width(); ++x) {
        const int level = x < 17 ? 60 : x > 22 ? 190 : 60 + (x - 17) * 26;
        for (int y = 0; y < picture.height(); ++y) picture.setPixel(x, y, qRgba(level, level, level, 255));
    }
    return picture;
}

// What GraphicsMagick's own sharpen gives for the picture: the reference for ours.
QImage graphicsMagickSharpen(const QImage& picture, double radius, double sigma)
{
    Magick::Image image = platform::GraphicsMagick::imageFromPicture(picture);
    image.quiet(true);
    image.sharpen(radius, sigma);
    QImage result = platform::GraphicsMagick::pictureFromImage(image);
    if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
    return result;
}

QImage generated(int width, int height, QImage::Format format, const std::function<QRgb(int, int)>& pixel)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, pixel(x, y));
    }
    return picture.convertToFormat(format);
}

QImage noisePicture(int width, int height, QImage::Format format, bool varyAlpha)
{
    std::minstd_rand random(static_cast<unsigned>(width * 31 + height));
    return generated(width, height, format, [&](int, int) {
        const int r = static_cast<int>(random() % 256), g = static_cast<int>(random() % 256), b = static_cast<int>(random() % 256);
        return qRgba(r, g, b, varyAlpha ? static_cast<int>(random() % 256) : 255);
    });
}

// Saturated colour blocks: the sharpened edges run past 0 and 255 and must clip as in GraphicsMagick.
QImage blocksPicture(int width, int height, QImage::Format format)
{
    return generated(width, height, format, [](int x, int y) {
        const bool a = (x / 7 + y / 5) % 2 == 0;
        return a ? qRgb(255, 0, 250) : qRgb(3, 255, 0);
    });
}

// A photograph-like scene: gradients, a diagonal edge and mild grain.
QImage scenePicture(int width, int height, QImage::Format format)
{
    std::minstd_rand random(5);
    return generated(width, height, format, [&](int x, int y) {
        const int grain = static_cast<int>(random() % 9) - 4;
        const int r = std::clamp(40 + x * 2 + grain, 0, 255);
        const int g = std::clamp(x + y > 70 ? 200 - y + grain : 60 + grain, 0, 255);
        const int b = std::clamp(128 + (x * y) % 60 - 30 + grain, 0, 255);
        return qRgb(r, g, b);
    });
}

struct Comparison {
    int largestDifference = 0;
    double differingShare = 0;   // of all samples
};

// Sample by sample over the stored bytes of two pictures of the same 32-bit format.
Comparison compare(const QImage& ours, const QImage& reference)
{
    Comparison c;
    long differing = 0;
    const int bytes = ours.width() * 4;
    for (int y = 0; y < ours.height(); ++y) {
        const uchar* a = ours.constScanLine(y);
        const uchar* b = reference.constScanLine(y);
        for (int i = 0; i < bytes; ++i) {
            const int d = std::abs(a[i] - b[i]);
            c.largestDifference = std::max(c.largestDifference, d);
            if (d != 0) ++differing;
        }
    }
    c.differingShare = static_cast<double>(differing) / (static_cast<double>(bytes) * ours.height());
    return c;
}

struct MatchCase {
    const char* name;
    QImage picture;
    double radius;
    double sigma;
};

} // namespace

// Our sharpening is GraphicsMagick's sharpen computed another way: on every generated picture,
// format and kernel each stored sample is within one level of what GraphicsMagick gives (float
// rounding may tip a rare sample over), nearly all are equal, and the size and format are the same.
TEST(SharpenTest, MatchesGraphicsMagick)
{
    const MatchCase cases[] = {
        {"noise, the canvas's kernel", noisePicture(97, 61, QImage::Format_RGB32, false), 0, 1},
        {"noise, narrow sigma", noisePicture(40, 33, QImage::Format_RGB32, false), 0, 0.5},
        {"noise, wide sigma", noisePicture(70, 52, QImage::Format_RGB32, false), 0, 2.5},
        {"noise, explicit radius", noisePicture(45, 38, QImage::Format_RGB32, false), 2, 1},
        {"noise, fractional radius", noisePicture(31, 29, QImage::Format_RGB32, false), 1.5, 0.7},
        {"clipping blocks", blocksPicture(64, 48, QImage::Format_RGB32), 0, 1},
        {"scene", scenePicture(120, 80, QImage::Format_RGB32), 0, 1},
        {"scene, the canvas's size", scenePicture(720, 480, QImage::Format_RGB32), 0, 1},
        {"scene, 24-bit", scenePicture(50, 40, QImage::Format_RGB888), 0, 1},
        {"scene, grey", scenePicture(50, 40, QImage::Format_Grayscale8), 0, 1},
        {"alpha", noisePicture(50, 40, QImage::Format_ARGB32, true), 0, 1},
        {"premultiplied alpha", noisePicture(50, 40, QImage::Format_ARGB32_Premultiplied, true), 0, 1},
        {"exactly the kernel's size", noisePicture(9, 9, QImage::Format_RGB32, false), 0, 1},
        {"thin strip", blocksPicture(9, 200, QImage::Format_RGB32), 0, 1},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage reference = graphicsMagickSharpen(c.picture, c.radius, c.sigma);
        const QImage ours = Sharpen::sharpen(c.picture, c.radius, c.sigma);
        ASSERT_EQ(ours.size(), reference.size());
        ASSERT_EQ(ours.format(), reference.format());
        const Comparison result = compare(ours, reference);
        EXPECT_LE(result.largestDifference, 1);
        EXPECT_LT(result.differingShare, 0.001);
    }
}

// A picture narrower or lower than the kernel is refused as GraphicsMagick refuses it.
TEST(SharpenTest, PictureSmallerThanTheKernelIsAGraphicsMagickError)
{
    EXPECT_THROW(Sharpen::sharpen(noisePicture(8, 20, QImage::Format_RGB32, false), 0, 1), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(noisePicture(20, 8, QImage::Format_RGB32, false), 0, 1), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(noisePicture(4, 4, QImage::Format_RGB32, false), 2, 1), platform::GMErrorException);
    EXPECT_NO_THROW(Sharpen::sharpen(noisePicture(5, 5, QImage::Format_RGB32, false), 2, 1));
}

// Sharpening steepens the edge: the dark side gets darker and the light side lighter next to it,
// while flat areas far from it keep their level.
TEST(SharpenTest, SteepensEdgesAndKeepsFlatAreas)
{
    const QImage source = softEdge(QImage::Format_RGB32);
    const QImage sharp = Sharpen::sharpen(source, 0, 1);
    ASSERT_EQ(sharp.size(), source.size());
    EXPECT_EQ(sharp.format(), QImage::Format_RGB32);
    EXPECT_LT(qGray(sharp.pixel(17, 5)), qGray(source.pixel(17, 5)));
    EXPECT_GT(qGray(sharp.pixel(22, 5)), qGray(source.pixel(22, 5)));
    EXPECT_NEAR(qGray(sharp.pixel(3, 5)), 60, 1);
    EXPECT_NEAR(qGray(sharp.pixel(36, 5)), 190, 1);
}

TEST(SharpenTest, KeepsAlphaAndFormat)
{
    QImage source = softEdge(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) source.setPixel(0, y, qRgba(0, 0, 0, 0));
    const QImage sharp = Sharpen::sharpen(source, 0, 1);
    EXPECT_EQ(sharp.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(sharp.pixel(0, 5)), 0);
    EXPECT_EQ(qAlpha(sharp.pixel(30, 5)), 255);
}

TEST(SharpenTest, EmptyPictureComesBackUnchanged)
{
    EXPECT_TRUE(Sharpen::sharpen(QImage(), 0, 1).isNull());
    const QImage empty(0, 5, QImage::Format_RGB32);
    EXPECT_EQ(Sharpen::sharpen(empty, 0, 1).size(), empty.size());
}

// GraphicsMagick would never return for a sigma of 0; such values are a library error instead.
TEST(SharpenTest, OutOfRangeValuesAreAGraphicsMagickError)
{
    const QImage source = softEdge(QImage::Format_RGB32);
    EXPECT_THROW(Sharpen::sharpen(source, 0, 0), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(source, -1, 1), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(source, 0, 1e9), platform::GMErrorException);
}
