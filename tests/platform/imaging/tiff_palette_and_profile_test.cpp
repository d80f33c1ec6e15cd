// Palette-colour TIFF sources keep their colours when saved, and a source whose embedded colour
// profile is damaged is still saved, without the profile and with a line in the log.
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/TiffPicture.h"
#include "support/PaletteTiff.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

using platform::TiffPicture;
using namespace writetest;

namespace {

// The colours of the palette sources: index 0 white, 1 pure red, then others.
QRgb paletteColor(int index)
{
    // Indexes 0 to 3 come from this table; any higher index gets its channels from the formula
    // below. For example, index 5 gives (185, 199, 9), since 5 × 91 = 455 and 455 mod 256 = 199.
    static const QRgb colors[] = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)};
    if (index < 4) return colors[index];
    return qRgb((index * 37) % 256, (index * 91) % 256, (index * 53) % 256);
}

// A palette-colour TIFF of width × height pixels at bits per sample whose pixel (x, y) has index
// (x + y) modulo the palette's size: red on white for 1 bit.
bool writePaletteTiff(const QString& path, int bits, int width, int height)
{
    // entries is the palette size, 1 << bits. With 1 bit the indices alternate 0 and 1 (white and
    // red) along rows and columns, which puts red at (1, 0); with 4 bits they cycle through 16.
    return palettetiff::writePaletteTiff(path, bits, width, height, paletteColor,
                                         [entries = 1 << bits](int x, int y) { return (x + y) % entries; });
}

// Reads the photometric tag and bits per sample of the first image with libtiff alone. 0xffff
// means the file would not open or has no photometric tag. bits is left untouched when the open
// fails, and a missing bits tag gets libtiff's default.
uint16_t photometricOf(const QString& path, uint16_t* bits)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return 0xffff;
    uint16_t photometric = 0xffff;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFClose(tif);
    return photometric;
}

using palettetiff::renderedByLibtiff;

struct PaletteCase {
    const char* name;
    int bits;
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class PaletteSources : public ::testing::TestWithParam<PaletteCase> {};

// Builds a 37 × 9 palette source and checks that TiffPicture reports one sample of palette colour
// with a colour map. It then decodes the source and saves the decoded picture both ways.
TEST_P(PaletteSources, AreKnownAsColourAndSaveWithTheirColours)
{
    const PaletteCase& c = GetParam();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("palette.tif"));
    ASSERT_TRUE(writePaletteTiff(source, c.bits, 37, 9));

    TiffPicture facts;
    ASSERT_TRUE(facts.open(source));
    EXPECT_EQ(facts.samplesPerPixel(), 1);
    EXPECT_EQ(facts.bitsPerSample(), c.bits);
    EXPECT_EQ(facts.photometric(), PHOTOMETRIC_PALETTE);
    EXPECT_TRUE(facts.hasColorMap());

    const QImage picture = platform::ImageDecoder::decode(source).picture;
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(1, 0), qRgb(255, 0, 0));  // the decoded picture is red where the source is

    // Both colour roads keep the colours: a palette file of its own and RGB.
    for (const bool palette : {true, false}) {
        SCOPED_TRACE(palette ? "palette" : "rgb");
        const QString path = dir.filePath(QStringLiteral("crop.tif"));
        TiffPicture tiff;
        tiff.pict = picture;
        ASSERT_TRUE(tiff.create(path));
        // Carries over the source's sample count, here 1, as a save from this source would.
        tiff.setSamplesPerPixel(facts.samplesPerPixel());
        // Exactly one write call is made per file, between create and close; errorText explains a
        // failure.
        ASSERT_TRUE(palette ? tiff.writePalette() : tiff.writeRGB()) << tiff.errorText().toStdString();
        ASSERT_TRUE(tiff.close()) << tiff.errorText().toStdString();
        uint16_t bits = 0;
        EXPECT_EQ(photometricOf(path, &bits), palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
        if (palette) {
            EXPECT_EQ(bits, c.bits);  // (every index of the source's palette is used)
        }
        // Both libtiff's own rendering and Qt's reader must give back the decoded picture with no
        // channel off by even one.
        EXPECT_EQ(maxChannelError(renderedByLibtiff(path), picture), 0);
        EXPECT_EQ(maxChannelError(QImage(path), picture), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, PaletteSources,
                         ::testing::Values(PaletteCase{"OneBitRedOnWhite", 1}, PaletteCase{"TwoBits", 2},
                                           PaletteCase{"FourBits", 4}, PaletteCase{"EightBits", 8}),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

// RGB, grey and bilevel fixtures must show no colour map and a photometric other than palette.
TEST(TiffPalette, OtherSourcesHaveNoColourMap)
{
    for (const char* name : {"tiff_rgb8_icc_srgb_96dpi.tif", "tiff_gray8_125dpi.tif", "tiff_bilevel_300dpi.tif"}) {
        TiffPicture facts;
        ASSERT_TRUE(facts.open(testenv::fixture(QLatin1String(name))));
        EXPECT_FALSE(facts.hasColorMap()) << name;
        EXPECT_NE(facts.photometric(), PHOTOMETRIC_PALETTE) << name;
    }
}

TEST(TiffPalette, ATranslucentPictureIsLaidOverWhiteAndTooManyColoursGoToRgb)
{
    QTemporaryDir dir;
    const QString few = dir.filePath(QStringLiteral("few.tif"));
    // The left half is opaque red and the right half (x 5 to 9) fully transparent. Laid over white
    // that is two colours, so the palette needs only 1 bit.
    QImage translucent(10, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(255, 0, 0, 255));
    for (int x = 5; x < 10; ++x)
        for (int y = 0; y < 4; ++y) translucent.setPixel(x, y, qRgba(0, 0, 0, 0));
    TiffPicture a;
    a.pict = translucent;
    ASSERT_TRUE(a.create(few));
    ASSERT_TRUE(a.writePalette());
    ASSERT_TRUE(a.close());
    uint16_t bits = 0;
    EXPECT_EQ(photometricOf(few, &bits), PHOTOMETRIC_PALETTE);
    EXPECT_EQ(bits, 1);
    const QImage back = renderedByLibtiff(few);
    EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
    // A transparent pixel reads back white, not black, because it was laid over white.
    EXPECT_EQ(back.pixel(9, 3), qRgb(255, 255, 255));

    const QString many = dir.filePath(QStringLiteral("many.tif"));
    const QImage gradient = gradientPicture(64, 64);  // thousands of colours
    TiffPicture b;
    b.pict = gradient;
    ASSERT_TRUE(b.create(many));
    // writePalette still succeeds with too many colours; the fallback shows only in the written
    // photometric being RGB, with no loss.
    ASSERT_TRUE(b.writePalette());
    ASSERT_TRUE(b.close());
    EXPECT_EQ(photometricOf(many, &bits), PHOTOMETRIC_RGB);
    EXPECT_EQ(maxChannelError(renderedByLibtiff(many), gradient), 0);
}

// A small RGB TIFF whose ICC profile tag holds the given bytes.
bool writeRgbTiffWithProfile(const QString& path, const QByteArray& icc)
{
    // Writes 8-bit contiguous RGB one scanline at a time. On a failed scanline the loop stops, the
    // file is still closed and false is returned.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    const QImage picture = gradientPicture(16, 8).convertToFormat(QImage::Format_RGB888);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The length is passed along with the bytes, so a profile of any content and size can be
    // stored in the tag.
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.constData());
    bool ok = true;
    for (int y = 0; ok && y < picture.height(); ++y) {
        // The row is a copy because TIFFWriteScanline takes a non-const buffer. Only width × 3
        // bytes are taken, leaving out any QImage row padding.
        QByteArray row(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// The open result is ignored, so a failed open gives an empty array, which the caller's 128-byte
// size check rejects.
QByteArray goodProfile()
{
    TiffPicture source;
    source.open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    return source.colorProfile();
}

struct DamageCase {
    const char* name;
    // The captureless lambdas in the instantiation below convert to this plain function pointer.
    QByteArray (*damage)(const QByteArray&);
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedProfiles : public ::testing::TestWithParam<DamageCase> {};

// What a save does with the source's facts: the profile when there is one, then the colour write.
TEST_P(DamagedProfiles, TheSourceIsSavedWithoutTheProfileAndTheDamageIsLogged)
{
    const QByteArray good = goodProfile();
    // 128 bytes is the ICC header size, so each damage below starts from at least a whole header.
    ASSERT_GE(good.size(), 128);
    const QByteArray damaged = GetParam().damage(good);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("damaged-icc.tif"));
    ASSERT_TRUE(writeRgbTiffWithProfile(source, damaged));

    // The log is cleared so that exactly one line, naming the damaged file, is counted from open.
    testenv::recorded().clear();
    TiffPicture facts;
    ASSERT_TRUE(facts.open(source));
    // A damaged profile is dropped rather than failing the open.
    EXPECT_TRUE(facts.colorProfile().isEmpty());
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    EXPECT_TRUE(testenv::recorded().logLines.first().contains(QStringLiteral("damaged-icc.tif")));

    const QString path = dir.filePath(QStringLiteral("crop.tif"));
    TiffPicture tiff;
    tiff.pict = platform::ImageDecoder::decode(source).picture;
    ASSERT_FALSE(tiff.pict.isNull());
    bool ok = tiff.create(path);
    // Mirrors a save: the profile goes in only when the source had one. Here it does not, so the
    // write goes ahead without it.
    if (ok && !facts.colorProfile().isEmpty()) ok = tiff.setColorProfile(facts.colorProfile());
    if (ok) ok = tiff.writeRGB();
    // close runs even after a failure, and && ok keeps a successful close from masking an earlier
    // failure.
    ok = tiff.close() && ok;
    EXPECT_TRUE(ok) << tiff.errorText().toStdString();
    TiffPicture written;
    ASSERT_TRUE(written.open(path));
    EXPECT_TRUE(written.colorProfile().isEmpty());
    EXPECT_EQ(maxChannelError(QImage(path), tiff.pict), 0);

    // Handed to the writer directly, the damaged bytes are refused and logged as well.
    testenv::recorded().clear();
    TiffPicture direct;
    // setColorProfile returns false for the damaged bytes and logs one line of its own.
    EXPECT_FALSE(direct.setColorProfile(damaged));
    EXPECT_EQ(testenv::recorded().logLines.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedProfiles,
    ::testing::Values(DamageCase{"CutShort", [](const QByteArray& p) { return p.left(100); }},
                      DamageCase{"NoSignature",
                                 [](const QByteArray& p) {
                                     QByteArray d = p;
                                     // Bytes 36 to 39 are where an ICC header holds its file
                                     // signature.
                                     d.replace(36, 4, "xxxx");
                                     return d;
                                 }},
                      DamageCase{"ShorterThanItsHeaderSays",
                                 [](const QByteArray& p) { return p.left(p.size() - 40); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace
