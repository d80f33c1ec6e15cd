// A grey or palette PNG is held in the compact format its reader gives (grey, 16-bit grey,
// indexed). Everything the program makes of it is what it made when every picture was held in
// 32-bit pixels: the display copies and their sharpened versions, the crop that every writer
// writes, the turns and mirrors, and the magnifier's pixels.
#include "canvas/DisplayCopies.h"
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "support/TestEnvironment.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The picture as the program held it before: Qt's 32-bit conversion of it.
QImage thirtyTwoBit(const QImage& compact)
{
    return compact.convertToFormat(compact.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void expectSamePixels(const QImage& ours, const QImage& before)
{
    ASSERT_EQ(ours.format(), before.format());
    ASSERT_EQ(ours.size(), before.size());
    EXPECT_EQ(ours, before);
    EXPECT_EQ(ours.colorSpace(), before.colorSpace());
    EXPECT_EQ(ours.dotsPerMeterX(), before.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), before.dotsPerMeterY());
}

class CompactPictures : public ::testing::TestWithParam<const char*> {};

TEST_P(CompactPictures, EverythingMadeOfItIsWhatItsThirtyTwoBitPictureGave)
{
    ImageDocument document;
    ASSERT_TRUE(document.import(testenv::fixture(QStringLiteral("png_layouts/") + QString::fromLatin1(GetParam()))));
    const QImage compact = document.wholePicture();
    ASSERT_TRUE(compact.format() == QImage::Format_Grayscale8 || compact.format() == QImage::Format_Grayscale16
                || compact.format() == QImage::Format_Indexed8)
        << compact.format();
    const QImage wide = thirtyTwoBit(compact);

    // The display copies: shrunk (in bands), shrunk one way only, enlarged; plain and sharpened.
    const QSize size = compact.size();
    for (const QSize copy : {QSize(size.width() * 2 / 3, size.height() * 2 / 3), QSize(size.width() - 1, size.height()),
                             QSize(size.width() * 3, size.height() * 3)}) {
        SCOPED_TRACE(testing::Message() << "copy " << copy.width() << " x " << copy.height());
        const QImage plain = DisplayCopies::scaled(compact, copy, 1.0);
        expectSamePixels(plain, DisplayCopies::scaled(wide, copy, 1.0));
        expectSamePixels(DisplayCopies::sharpened(plain, 1.0), DisplayCopies::sharpened(DisplayCopies::scaled(wide, copy, 1.0), 1.0));
    }

    // The crop every writer writes: whole pixels, fractions of pixels, and a crop past the edge.
    for (const QRectF area : {QRectF(3, 2, 11, 7), QRectF(2.5, 1.25, 13.75, 9.5), QRectF(size.width() - 5.0, 4, 9, 6),
                              QRectF(0, 0, size.width(), size.height())}) {
        SCOPED_TRACE(testing::Message() << "crop " << area.x() << ", " << area.y() << ", " << area.width() << " x " << area.height());
        expectSamePixels(CropExport::cropPicture(compact, area), CropExport::cropPicture(wide, area));
    }

    // The turns and mirrors.
    for (const ImageDocument::Turn turn : {ImageDocument::Turn::RotateRight, ImageDocument::Turn::RotateLeft,
                                           ImageDocument::Turn::FlipVertical, ImageDocument::Turn::FlipHorizontal}) {
        ImageDocument turned, turnedWide;
        turned.setPicture(compact);
        turnedWide.setPicture(wide);
        turned.turn(turn);
        turnedWide.turn(turn);
        EXPECT_EQ(turned.wholePicture().format(), compact.format());
        expectSamePixels(thirtyTwoBit(turned.wholePicture()), turnedWide.wholePicture());
    }

    // The magnifier draws a part of the picture at 100 % and at 200 %.
    for (const int scale : {1, 2}) {
        QImage drawn(40, 30, QImage::Format_ARGB32_Premultiplied), drawnWide(40, 30, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::gray);
        drawnWide.fill(Qt::gray);
        const QRect source(2, 1, 40 / scale, 30 / scale);
        QPainter(&drawn).drawImage(QRect(0, 0, 40, 30), compact, source);
        QPainter(&drawnWide).drawImage(QRect(0, 0, 40, 30), wide, source);
        EXPECT_EQ(drawn, drawnWide) << "at " << scale * 100 << " %";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CompactPictures,
                         ::testing::Values("grey8.png", "grey16.png", "grey8_gamma_interlaced.png", "grey8_imagemagick.png",
                                           "palette8.png", "palette8_transparent.png", "im_grey8.png", "im_grey16.png",
                                           "im_palette_photo.png", "im_palette_transparent.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
