// Our PNG reader against Qt's: for every layout and every kind of damage in
// tests/data/png_layouts (made by make_png_layouts.py there), the picture the platform decode gives
// is the one it gave when Qt's reader read every PNG, and it fails where that failed.
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/PngDecoder.h"
#include "support/TestEnvironment.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::ImageDecoder;
using platform::PngDecoder;

namespace {

QString layout(const char* name)
{
    return testenv::fixture(QStringLiteral("png_layouts/") + QString::fromLatin1(name));
}

QImage readWithQt(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image)) return QImage();
    return image;
}

// Qt's reader's picture as the program holds it: 16-bit colour brought to 32-bit pixels (grey,
// 16-bit grey and indexed pictures stay as they are).
QImage inProgramsFormat(QImage qts)
{
    switch (qts.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Indexed8: return qts;
    default: return qts.convertToFormat(qts.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

// Everything of a picture that the rest of the program reads.
void expectSamePicture(const QImage& ours, const QImage& qts)
{
    ASSERT_FALSE(qts.isNull());
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.format(), qts.format());
    EXPECT_EQ(ours.size(), qts.size());
    EXPECT_EQ(ours.dotsPerMeterX(), qts.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), qts.dotsPerMeterY());
    EXPECT_EQ(ours.offset(), qts.offset());
    EXPECT_EQ(ours.colorSpace(), qts.colorSpace());
    EXPECT_EQ(ours.colorSpace().isValid(), qts.colorSpace().isValid());
    EXPECT_EQ(ours.colorSpace().primaries(), qts.colorSpace().primaries());
    EXPECT_EQ(ours.colorSpace().transferFunction(), qts.colorSpace().transferFunction());
    EXPECT_EQ(ours.colorSpace().gamma(), qts.colorSpace().gamma());
    EXPECT_EQ(ours.colorSpace().iccProfile(), qts.colorSpace().iccProfile());
    EXPECT_EQ(ours.textKeys(), qts.textKeys());
    for (const QString& key : qts.textKeys()) EXPECT_EQ(ours.text(key), qts.text(key)) << key.toStdString();
    EXPECT_EQ(ours.colorTable(), qts.colorTable());
    const size_t rowBytes = (static_cast<size_t>(qts.width()) * qts.depth() + 7) / 8;
    for (int y = 0; y < qts.height(); ++y)
        ASSERT_EQ(0, memcmp(ours.constScanLine(y), qts.constScanLine(y), rowBytes)) << "row " << y;
}

struct Case {
    const char* file;
    bool ours;          // our reader decodes it (else it leaves it to Qt's)
    bool qtReads;       // Qt's reader gives a picture
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class PngLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(PngLayouts, OursGivesQtsPictureOrLeavesTheFileToIt)
{
    const Case c = GetParam();
    const QString path = layout(c.file);
    ASSERT_TRUE(QFile::exists(path)) << c.file;
    const QImage qts = readWithQt(path);
    EXPECT_EQ(!qts.isNull(), c.qtReads) << "the fixture is not what its name says";

    QImage ours;
    int bits = 0;
    const PngDecoder::Outcome outcome = PngDecoder::decode(path, &ours, &bits);
    EXPECT_EQ(outcome == PngDecoder::Outcome::Decoded, c.ours);
    if (outcome == PngDecoder::Outcome::Decoded) {
        expectSamePicture(ours, inProgramsFormat(qts));
        // The file's depth, which the picture of 16-bit colour no longer tells.
        const bool sixteen = qts.format() == QImage::Format_RGBX64 || qts.format() == QImage::Format_RGBA64
                             || qts.format() == QImage::Format_Grayscale16;
        EXPECT_EQ(bits, sixteen ? 16 : 8);
    }
    else EXPECT_TRUE(ours.isNull());
}

TEST_P(PngLayouts, ThePlatformDecodeGivesQtsPictureInTheProgramsFormat)
{
    const Case c = GetParam();
    const QString path = layout(c.file);
    const platform::DecodedImage decoded = ImageDecoder::decode(path);
    QImage qts = readWithQt(path);
    ASSERT_EQ(decoded.picture.isNull(), qts.isNull()) << "a damaged file fails where it failed before";
    if (qts.isNull()) return;
    // The facts the dictionaries give are Qt's picture's: its depth and colour model.
    const bool sixteen = qts.format() == QImage::Format_RGBX64 || qts.format() == QImage::Format_RGBA64
                         || qts.format() == QImage::Format_Grayscale16;
    ASSERT_TRUE(decoded.imageProperties);
    EXPECT_EQ(decoded.imageProperties->values.value(QStringLiteral("Depth")).toInt(), sixteen ? 16 : 8);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int colourType = static_cast<uchar>(file.read(26).at(25)); // IHDR's colour type
    EXPECT_EQ(decoded.colorModel, colourType == 3                       ? QStringLiteral("Indexed")
                                  : colourType == 0 || colourType == 4 ? QStringLiteral("Monochrome")
                                                                       : QStringLiteral("RGB"));
    EXPECT_EQ(decoded.imageProperties->values.value(QStringLiteral("HasAlpha")).toBool(), qts.hasAlphaChannel());
    qts = inProgramsFormat(qts);
    EXPECT_EQ(decoded.picture.format(), qts.format());
    EXPECT_EQ(decoded.picture.colorTable(), qts.colorTable());
    EXPECT_EQ(decoded.picture.colorSpace(), qts.colorSpace());
    EXPECT_EQ(decoded.picture, qts);
    EXPECT_EQ(decoded.picture.dotsPerMeterX(), qts.dotsPerMeterX());
    EXPECT_EQ(decoded.fullSize, qts.size());
    EXPECT_FALSE(decoded.reduced);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngLayouts,
    ::testing::Values(
        // Our reader's layouts: 8-bit RGB and RGBA, with the chunks that leave Qt's pixels as they are.
        Case{"rgb8_filters_2835ppm.png", true, true}, Case{"rgb8_no_resolution.png", true, true},
        Case{"rgb8_aspect_only.png", true, true}, Case{"rgb8_many_idat.png", true, true},
        Case{"rgb8_one_pixel.png", true, true}, Case{"rgb8_one_column_paeth.png", true, true},
        Case{"rgba8.png", true, true}, Case{"rgba8_imagemagick.png", true, true},
        Case{"rgb8_imagemagick.png", true, true}, Case{"rgb8_gamma.png", true, true}, Case{"rgb8_srgb.png", true, true},
        Case{"rgb8_srgb_phys.png", true, true}, Case{"rgb8_srgb_gamma_chrm.png", true, true},
        Case{"rgb8_gamma_wide_primaries.png", true, true}, Case{"rgb8_chromaticities_only.png", true, true},
        Case{"rgb8_profile.png", true, true}, Case{"rgb8_gamma_chrm_after_profile.png", true, true},
        Case{"rgb8_text.png", true, true}, Case{"rgb8_phys_text.png", true, true}, Case{"rgb8_texts.png", true, true},
        // 16-bit colour (in the program's 32-bit pixels), grey, palette and interlaced files.
        Case{"rgb16.png", true, true}, Case{"grey8.png", true, true}, Case{"palette8.png", true, true},
        Case{"rgb8_interlaced.png", true, true}, Case{"rgba16.png", true, true}, Case{"grey16.png", true, true},
        Case{"grey8_gamma_interlaced.png", true, true}, Case{"grey8_imagemagick.png", true, true},
        Case{"rgb16_interlaced.png", true, true}, Case{"palette8_transparent.png", true, true},
        Case{"palette8_interlaced_background.png", true, true},
        // As ImageMagick writes them (make_imagemagick_pngs.sh, from the shared sample pictures).
        Case{"im_grey8.png", true, true}, Case{"im_grey16.png", true, true}, Case{"im_rgb16.png", true, true},
        Case{"im_palette_photo.png", true, true}, Case{"im_palette_transparent.png", true, true},
        Case{"im_rgb8_interlaced.png", true, true}, Case{"im_rgb8_interlaced_exif.png", false, true},
        // Left to Qt's reader.
        Case{"palette8_index_beyond.png", false, true}, Case{"palette8_gamma_after_palette.png", false, true},
        Case{"rgb8_suggested_palette.png", false, true},
        Case{"grey_alpha8.png", false, true}, Case{"grey_alpha16.png", false, true},
        Case{"rgb8_transparent_colour.png", false, true}, Case{"rgb8_srgb_and_profile.png", false, true},
        Case{"rgb8_white_outside_primaries.png", false, true}, Case{"rgb8_text_empty_key.png", false, true},
        Case{"rgb8_text_damaged_stream.png", false, true}, Case{"rgb8_gamma_zero.png", false, true},
        Case{"rgb8_truncated.png", false, false}, Case{"rgb8_no_end.png", false, false},
        Case{"rgb8_bad_crc.png", false, false}, Case{"rgb8_bad_filter.png", false, false},
        Case{"rgb8_short_stream.png", false, false}, Case{"rgb8_long_stream.png", false, true},
        Case{"rgb8_unknown_critical_chunk.png", false, false}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A file of the layouts our reader takes may be decoded before the application object exists when
// it states its resolution in metres or states none (its picture then takes the application's
// default afterwards); other units, like other layouts, wait for the application.
TEST(PngDecoder, DecodesAloneTheLayoutItTakesWithAResolutionInMetresOrNone)
{
    const struct {
        const char* file;
        bool alone;
        bool statesResolution;
    } cases[] = {
        {"rgb8_filters_2835ppm.png", true, true}, {"rgb8_many_idat.png", true, true},
        {"rgb8_no_resolution.png", true, false},  {"rgb8_aspect_only.png", false, false},
        {"rgba8.png", true, false},               {"rgb16.png", true, false},
        {"rgb8_interlaced.png", true, false},     {"rgb8_gamma.png", true, false},
        {"rgb8_profile.png", true, false},        {"palette8.png", true, false},
        {"grey_alpha8.png", false, false},        {"rgb8_srgb_and_profile.png", false, false},
        {"rgb8_imagemagick.png", true, true},     {"rgba8_imagemagick.png", true, true},
        {"rgb8_srgb_phys.png", true, true},       {"rgb8_phys_text.png", true, true},
        {"rgb8_texts.png", true, false},          {"rgb8_transparent_colour.png", false, false},
    };
    for (const auto& c : cases) {
        bool states = !c.statesResolution;
        EXPECT_EQ(PngDecoder::decodesAlone(layout(c.file), &states), c.alone) << c.file;
        if (c.alone) {
            EXPECT_EQ(states, c.statesResolution) << c.file;
        }
        EXPECT_EQ(platform::DecodeAhead::decodesWithoutApplication(layout(c.file)), c.alone) << c.file;
    }
    EXPECT_FALSE(PngDecoder::decodesAlone(testenv::fixture(QStringLiteral("jpeg_truncated.jpg"))));
    EXPECT_FALSE(PngDecoder::decodesAlone(QString()));
    EXPECT_TRUE(platform::DecodeAhead::decodesWithoutApplication(testenv::fixture(QStringLiteral("jpeg_truncated.jpg"))));
}

// The interlaced file holds the same pixels as the plain one: Qt's reader of the one and ours of
// the other agree (so the fixtures themselves are right).
TEST(PngDecoder, InterlacedAndPlainFixturesHoldTheSamePixels)
{
    QImage plain;
    ASSERT_EQ(PngDecoder::decode(layout("rgb8_no_resolution.png"), &plain), PngDecoder::Outcome::Decoded);
    EXPECT_EQ(plain, readWithQt(layout("rgb8_interlaced.png")));
}

TEST(PngDecoder, AMissingOrUnreadableFileIsLeftToQtsReader)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(PngDecoder::decode(QStringLiteral("/nonexistent/none.png"), &picture), PngDecoder::Outcome::NotHandled);
    EXPECT_TRUE(picture.isNull());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(QFile::copy(testenv::fixture(QStringLiteral("jpeg_truncated.jpg")), path));
    EXPECT_EQ(PngDecoder::decode(path, &picture), PngDecoder::Outcome::NotHandled);
}

// A picture decoded into memory of its own behaves as any other: a copy that is changed leaves the
// decoded one as it was.
TEST(PngDecoder, ThePictureIsAnOrdinaryImplicitlySharedImage)
{
    QImage picture;
    ASSERT_EQ(PngDecoder::decode(layout("rgb8_filters_2835ppm.png"), &picture), PngDecoder::Outcome::Decoded);
    const QRgb before = picture.pixel(3, 3);
    QImage copy = picture;
    copy.setPixel(3, 3, qRgb(1, 2, 3));
    EXPECT_EQ(picture.pixel(3, 3), before);
    EXPECT_EQ(copy.pixel(3, 3), qRgb(1, 2, 3));
}

} // namespace
