// The display copy of a picture with unassociated alpha is Qt's smooth scaling of it, pixel for
// pixel, however the copy is made.
#include "canvas/DisplayCopies.h"
#include "platform/imaging/ImageTransforms.h"

#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every alpha and colour combination somewhere, over more than a megapixel (the size from which
// large pictures take their own road).
QImage translucentPicture(QImage::Format format)
{
    QImage picture(1100, 1000, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgba((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (y * 3 + x / 5) & 0xFF, (x + y * 13) & 0xFF);
    }
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    return format == QImage::Format_ARGB32 ? picture : picture.convertToFormat(format);
}

TEST(DisplayCopiesScaled, GivesQtsSmoothScalingOfEveryThirtyTwoBitLayout)
{
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage source = translucentPicture(format);
        for (const QSize size : {QSize(760, 691), QSize(333, 301), QSize(1100, 1000)}) {
            const QImage ours = DisplayCopies::scaled(source, size, 1.5);
            const QImage qts = platform::ImageTransforms::as32Bit(
                source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            ASSERT_EQ(ours.format(), qts.format()) << format;
            ASSERT_EQ(ours.size(), size);
            EXPECT_EQ(ours.devicePixelRatio(), 1.5);
            EXPECT_EQ(ours.colorSpace(), source.colorSpace());
            for (int y = 0; y < size.height(); ++y)
                ASSERT_EQ(0, memcmp(ours.constScanLine(y), qts.constScanLine(y), static_cast<size_t>(size.width()) * 4))
                    << "format " << format << ", " << size.width() << " x " << size.height() << ", row " << y;
        }
    }
}

} // namespace
