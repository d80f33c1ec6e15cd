// The banded downscale of a picture with unassociated alpha, and of a grey, 16-bit grey or indexed
// one, gives Qt's smooth scaling, pixel for pixel, for shrink factors from barely to two
// hundredfold, and leaves every other case to Qt.
#include "platform/imaging/AreaDownscale.h"

#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

using platform::AreaDownscale;

namespace {

// Every alpha and colour combination somewhere, with grain so that neighbours differ; some rows
// opaque.
QImage variedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    quint32 seed = 99;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int alpha = (y % 97 == 0) ? 255 : (x + y * 13) & 0xFF;
            line[x] = qRgba((x * 7 + y) & 0xFF, int(seed >> 24), (y * 3 + x / 5) & 0xFF, alpha);
        }
    }
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(5905);
    picture.setText(QStringLiteral("Comment"), QStringLiteral("grain"));
    return picture;
}

TEST(AreaDownscale, GivesQtsSmoothScalingPixelForPixel)
{
    struct Case {
        QSize from, to;
        bool white = false; // every sample at its largest, where sums come nearest their bounds
    };
    const Case cases[] = {
        {{1100, 1000}, {760, 691}},  // a little
        {{1100, 1000}, {333, 301}},
        {{1100, 1000}, {1099, 999}}, // by one pixel
        {{1100, 1000}, {11, 10}},    // a hundredfold
        {{1100, 1000}, {5, 4}},      // more than the quick sums take
        {{1100, 1000}, {1, 1}},
        {{3001, 1999}, {1387, 924}}, // a fitted photograph's proportions, odd sizes
        {{257, 4000}, {13, 3999}},
        {{1100, 1000}, {8, 7}, true},   // 128 to 150 whole pixels a column
        {{1100, 1000}, {1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << " x " << c.from.height() << " to " << c.to.width()
                                        << " x " << c.to.height());
        QImage source = variedPicture(c.from.width(), c.from.height());
        if (c.white) source.fill(0xffffffffu);
        const QImage ours = AreaDownscale::scaled(source, c.to);
        const QImage qts = source.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_FALSE(ours.isNull());
        ASSERT_EQ(ours.format(), qts.format());
        ASSERT_EQ(ours.size(), c.to);
        EXPECT_EQ(ours.colorSpace(), source.colorSpace());
        EXPECT_EQ(ours.dotsPerMeterX(), source.dotsPerMeterX());
        EXPECT_EQ(ours.dotsPerMeterY(), source.dotsPerMeterY());
        EXPECT_EQ(ours.text(QStringLiteral("Comment")), QStringLiteral("grain"));
        for (int y = 0; y < c.to.height(); ++y)
            ASSERT_EQ(0, std::memcmp(ours.constScanLine(y), qts.constScanLine(y), static_cast<size_t>(c.to.width()) * 4))
                << "row " << y;
    }
}

// The same picture in the compact formats a grey or palette PNG is held in: an opaque grey, a
// 16-bit grey, an indexed picture with opaque colours and one whose colours have alpha.
QImage compactPicture(const QImage& varied, QImage::Format format, bool alpha)
{
    if (format != QImage::Format_Indexed8) {
        QImage grey = varied.convertToFormat(format);
        if (format == QImage::Format_Grayscale16) {
            // All 16 bits vary, not only the high byte.
            for (int y = 0; y < grey.height(); ++y) {
                auto* line = reinterpret_cast<quint16*>(grey.scanLine(y));
                for (int x = 0; x < grey.width(); ++x) line[x] = static_cast<quint16>(line[x] ^ ((x * 31 + y * 17) & 0xFF));
            }
        }
        return grey;
    }
    QImage indexed(varied.size(), QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i) table.append(qRgba((i * 37) & 0xFF, (i * 91) & 0xFF, 255 - i, alpha ? (i * 5) & 0xFF : 255));
    indexed.setColorTable(table);
    for (int y = 0; y < indexed.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(varied.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x) out[x] = static_cast<uchar>(qGreen(in[x]));
    }
    return indexed;
}

TEST(AreaDownscale, GivesQtsSmoothScalingOfGreyAndIndexedPicturesPixelForPixel)
{
    const struct {
        QImage::Format format;
        bool alpha;
        const char* name;
    } formats[] = {{QImage::Format_Grayscale8, false, "grey"},
                   {QImage::Format_Grayscale16, false, "16-bit grey"},
                   {QImage::Format_Indexed8, false, "indexed"},
                   {QImage::Format_Indexed8, true, "indexed with alpha"}};
    const QSize sizes[][2] = {{{1100, 1000}, {760, 691}}, {{1100, 1000}, {1099, 999}}, {{1100, 1000}, {5, 4}},
                              {{3001, 1999}, {1387, 924}}, {{257, 4000}, {13, 3999}}};
    for (const auto& f : formats) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << f.name << ", " << size[0].width() << " x " << size[0].height() << " to "
                                            << size[1].width() << " x " << size[1].height());
            QImage source = compactPicture(variedPicture(size[0].width(), size[0].height()), f.format, f.alpha);
            source.setColorSpace(QColorSpace(QColorSpace::SRgb));
            const QImage ours = AreaDownscale::scaled(source, size[1]);
            const QImage qts = source.scaled(size[1], Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_FALSE(ours.isNull());
            ASSERT_EQ(ours.format(), qts.format());
            ASSERT_EQ(ours.size(), size[1]);
            EXPECT_EQ(ours.colorSpace(), source.colorSpace());
            for (int y = 0; y < size[1].height(); ++y)
                ASSERT_EQ(0, std::memcmp(ours.constScanLine(y), qts.constScanLine(y), static_cast<size_t>(size[1].width()) * 4))
                    << "row " << y;
        }
    }
}

TEST(AreaDownscale, LeavesEveryOtherCaseToQt)
{
    const QImage picture = variedPicture(300, 200);
    EXPECT_TRUE(AreaDownscale::scaled(picture, QSize(300, 100)).isNull());  // not smaller across
    EXPECT_TRUE(AreaDownscale::scaled(picture, QSize(100, 200)).isNull());  // not smaller down
    EXPECT_TRUE(AreaDownscale::scaled(picture, QSize(400, 100)).isNull());
    EXPECT_TRUE(AreaDownscale::scaled(picture, QSize(0, 10)).isNull());
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888})
        EXPECT_TRUE(AreaDownscale::scaled(picture.convertToFormat(format), QSize(30, 20)).isNull()) << format;
    EXPECT_TRUE(AreaDownscale::scaled(QImage(), QSize(30, 20)).isNull());
}

} // namespace
