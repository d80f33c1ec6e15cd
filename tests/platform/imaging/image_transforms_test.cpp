/*
 * Checks ImageTransforms' grayscale and flatten-on-white conversions on small synthetic pictures.
 * Grayscale is checked for its output format, size, luminance weights, compositing of transparency
 * over white, kept resolution and null input; flattening is checked for dropping alpha.
 */
#include "platform/imaging/ImageTransforms.h"
#include "support/CaseNames.h"

#include <QImage>

#include <gtest/gtest.h>

using platform::ImageTransforms;

namespace {

struct GreyCase {
    QRgb pixel;  // straight ARGB
    int grey;
};

// "rgba 255 0 0 51": the pixel's straight channels.
void PrintTo(const GreyCase& c, std::ostream* os)
{
    *os << "rgba " << qRed(c.pixel) << ' ' << qGreen(c.pixel) << ' ' << qBlue(c.pixel) << ' ' << qAlpha(c.pixel);
}

class Grayscale : public ::testing::TestWithParam<GreyCase> {};

TEST_P(Grayscale, LuminanceOverWhite)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(GetParam().pixel);
    const QImage grey = ImageTransforms::grayscale(picture);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(grey.size(), picture.size());
    // The pixel at row 1, column 2; e.g. 255,0,0 at alpha 51 over white gives 255,204,204, and
    // 0.299·255 + 0.587·204 + 0.114·204 = 219.25 rounds to 219.
    EXPECT_EQ(grey.constScanLine(1)[2], GetParam().grey);
}

// 0.299 R + 0.587 G + 0.114 B, rounded; transparent parts over white.
INSTANTIATE_TEST_SUITE_P(Pixels, Grayscale,
                         ::testing::Values(GreyCase{qRgba(0, 0, 0, 255), 0}, GreyCase{qRgba(255, 255, 255, 255), 255},
                                           GreyCase{qRgba(255, 0, 0, 255), 76}, GreyCase{qRgba(0, 255, 0, 255), 150},
                                           GreyCase{qRgba(0, 0, 255, 255), 29}, GreyCase{qRgba(100, 150, 200, 255), 141},
                                           GreyCase{qRgba(0, 0, 0, 0), 255}, GreyCase{qRgba(0, 0, 0, 128), 127},
                                           GreyCase{qRgba(255, 0, 0, 51), 219}),
                         testenv::PrintedCaseName());

TEST(Grayscale, KeepsResolutionAndHandlesOtherFormats)
{
    QImage picture(5, 4, QImage::Format_RGB888);
    picture.fill(QColor(10, 20, 30));
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(5906);
    const QImage grey = ImageTransforms::grayscale(picture);
    EXPECT_EQ(grey.dotsPerMeterX(), 11811);
    EXPECT_EQ(grey.dotsPerMeterY(), 5906);
    // An RGB888 input also converts: 0.299·10 + 0.587·20 + 0.114·30 = 18.15, rounded to 18.
    EXPECT_EQ(grey.pixelColor(4, 3).red(), 18);
    // A null input gives a null result rather than an empty grey image.
    EXPECT_TRUE(ImageTransforms::grayscale(QImage()).isNull());
}

TEST(FlattenedOnWhite, OpaquePixelsStayAndTransparentOnesTurnWhite)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(12, 34, 56, 255));
    picture.setPixel(1, 0, qRgba(12, 34, 56, 0));
    const QImage flat = ImageTransforms::flattenedOnWhite(picture);
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_EQ(flat.pixel(0, 0), qRgb(12, 34, 56));
    // Colour 12,34,56 at alpha 0 ends up pure white.
    EXPECT_EQ(flat.pixel(1, 0), qRgb(255, 255, 255));
}

} // namespace
