/*
 * Checks TiffPicture's TIFF writing and reading against an independent libtiff read (readFacts,
 * rawRows) and against Qt's own TIFF decoding. A write follows a fixed order on one object: pict
 * is set, then create on a path, optional setters for samples, resolutions and profile, one write
 * call, and close. The parameterised cases vary the write road and the asked sample count, and
 * state the tags that must result. Reading is covered by open on fixtures, including what a failed
 * open leaves behind. The failure tests build on ExistingTargetTest, whose target must stay as it
 * was when a write fails through a size limit or misuse.
 */
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/TiffPicture.h"
#include "support/CaseNames.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>

using platform::TiffPicture;
using namespace writetest;

namespace {

// What an independent libtiff read finds in the first image of a file.
struct TiffFacts {
    // False when TIFFOpen failed, in which case every other field keeps its zero. A tag the file
    // lacks also stays zero, since TIFFGetField fills no defaults.
    bool opened = false;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, unit = 0, compression = 0;
    float xResolution = 0, yResolution = 0;
    // extraCount is the number of extra samples; only the first one's kind is kept.
    uint16_t extraCount = 0, extraKind = 0;
    QByteArray icc;
};

TiffFacts readFacts(const QString& path)
{
    TiffFacts f;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return f;
    f.opened = true;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &f.unit);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &f.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &f.yResolution);
    uint16_t* extra = nullptr;
    // The extra-samples array belongs to libtiff, so its first entry is read before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &f.extraCount, &extra) && f.extraCount > 0) f.extraKind = extra[0];
    uint32_t iccSize = 0;
    void* iccData = nullptr;
    // The profile pointer also belongs to libtiff, so it is copied into f.icc before the file is
    // closed; without the tag, icc stays empty.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &iccData))
        f.icc = QByteArray(static_cast<const char*>(iccData), static_cast<int>(iccSize));
    TIFFClose(tif);
    return f;
}

// The decoded rows of the first image, as libtiff gives them.
QByteArray rawRows(const QString& path)
{
    QByteArray rows;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return rows;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    QByteArray line(static_cast<int>(TIFFScanlineSize(tif)), '\0');
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) break;
        rows += line;
    }
    TIFFClose(tif);
    return rows;
}

// Takes bytesPerRow bytes from each row so that Qt's row padding is left out, making the result
// comparable with rawRows.
QByteArray packedRows(const QImage& image, int bytesPerRow)
{
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y)
        rows += QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), bytesPerRow);
    return rows;
}

QImage blackAndWhitePicture()
{
    // Stripes 3 pixels wide shift every 2 rows, so (0, 0) is black and (3, 0) white. With 37
    // pixels, each bilevel row ends in a byte holding only 5 of them (37 = 4 × 8 + 5).
    QImage image(37, 21, QImage::Format_RGB32);  // a width that is not a multiple of 8
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / 3 + y / 2) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Empty when the fixture fails to open, so callers check its contents before relying on it.
QByteArray fixtureProfile()
{
    TiffPicture source;
    if (!source.open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")))) return QByteArray();
    return source.colorProfile();
}

enum class Variant { BW, Gray, RGB };

struct WriteCase {
    const char* name;
    Variant variant;
    // Passed to setSamplesPerPixel; the written count in samples can differ from it.
    int askedSamples;
    bool translucent;  // else opaque, or black and white for BW
    float resolution;
    // The tags readFacts must find; extraKind 0 means no extra sample.
    uint16_t samples, bits, photometric, extraKind;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class TiffWriteVariants : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TiffWriteVariants, TagsMatchTheDataAndPixelsRoundTrip)
{
    const WriteCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.tif"));
    const QImage source = c.variant == Variant::BW ? blackAndWhitePicture()
                          : c.translucent          ? translucentPicture()
                                                   : gradientPicture();

    TiffPicture tiff;
    tiff.pict = source;
    // Endian 0 here; the byte-order test below uses 1 and 2.
    ASSERT_TRUE(tiff.create(path, 0)) << tiff.errorText().toStdString();
    tiff.setSamplesPerPixel(c.askedSamples);
    tiff.setVerticalResolution(c.resolution);
    tiff.setHorizontalResolution(c.resolution);
    bool written = false;
    switch (c.variant) {
    case Variant::BW: written = tiff.writeBW(); break;
    case Variant::Gray: written = tiff.writeGray(); break;
    case Variant::RGB: written = tiff.writeRGB(); break;
    }
    EXPECT_TRUE(written) << tiff.errorText().toStdString();
    ASSERT_TRUE(tiff.close()) << tiff.errorText().toStdString();

    const TiffFacts f = readFacts(path);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(f.width, static_cast<uint32_t>(source.width()));
    EXPECT_EQ(f.height, static_cast<uint32_t>(source.height()));
    EXPECT_EQ(f.samples, c.samples);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.photometric, c.photometric);
    EXPECT_EQ(f.extraCount, c.extraKind ? 1 : 0);
    EXPECT_EQ(f.extraKind, c.extraKind);
    EXPECT_EQ(f.unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(f.xResolution, c.resolution);
    EXPECT_FLOAT_EQ(f.yResolution, c.resolution);
    // Either of the two compressions is accepted.
    EXPECT_TRUE(f.compression == COMPRESSION_ADOBE_DEFLATE || f.compression == COMPRESSION_LZW);

    QImage expected;
    switch (c.variant) {
    case Variant::BW: expected = source; break;
    case Variant::Gray: expected = platform::ImageTransforms::grayscale(source); break;
    case Variant::RGB:
        // A 4-sample write keeps the source's alpha. Every other RGB write lays the picture over
        // white first, which leaves an opaque source unchanged.
        expected = c.samples == 4 ? source : platform::ImageTransforms::flattenedOnWhite(source);
        break;
    }
    if (c.extraKind == EXTRASAMPLE_UNASSALPHA) {
        // Straight colour and alpha as they were: compared raw, since Qt premultiplies on reading.
        const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
        // RGBA8888 holds straight R, G, B, A bytes, the layout of a 4-sample contiguous TIFF row,
        // so the bytes must match exactly.
        EXPECT_EQ(rawRows(path), packedRows(rgba, rgba.width() * 4));
    } else {
        const QImage back(path);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(maxChannelError(back, expected), 0);
    }
}

// Asked counts other than 3 and 4 (0 and 2) give 3 samples. Asking for 4 adds an alpha sample only
// when the picture is translucent. 72.1 checks that a resolution that is not a whole number
// survives as a float.
INSTANTIATE_TEST_SUITE_P(
    Writes, TiffWriteVariants,
    ::testing::Values(
        WriteCase{"BilevelFromBlackAndWhite", Variant::BW, 1, false, 300.0f, 1, 1, PHOTOMETRIC_MINISWHITE, 0},
        WriteCase{"Gray", Variant::Gray, 1, false, 72.1f, 1, 8, PHOTOMETRIC_MINISBLACK, 0},
        WriteCase{"GrayOfTranslucentIsOverWhite", Variant::Gray, 1, true, 300.0f, 1, 8, PHOTOMETRIC_MINISBLACK, 0},
        WriteCase{"Rgb3", Variant::RGB, 3, false, 300.0f, 3, 8, PHOTOMETRIC_RGB, 0},
        WriteCase{"RgbAsked0", Variant::RGB, 0, false, 72.1f, 3, 8, PHOTOMETRIC_RGB, 0},
        WriteCase{"RgbAsked2", Variant::RGB, 2, false, 300.0f, 3, 8, PHOTOMETRIC_RGB, 0},
        WriteCase{"RgbAsked4WithAlpha", Variant::RGB, 4, true, 72.1f, 4, 8, PHOTOMETRIC_RGB,
                  EXTRASAMPLE_UNASSALPHA},
        WriteCase{"RgbAsked4Opaque", Variant::RGB, 4, false, 300.0f, 3, 8, PHOTOMETRIC_RGB, 0},
        WriteCase{"RgbAsked3WithAlphaIsOverWhite", Variant::RGB, 3, true, 300.0f, 3, 8, PHOTOMETRIC_RGB, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// space is bytes 16 to 19 of the profile, the colour-space field of an ICC header. A JPEG and a
// missing file both fail to open and report zero samples, zero bits and no profile.
TEST(TiffPictureRead, ReadsSamplesBitsAndProfileOfFixtures)
{
    struct Case {
        const char* file;
        bool opens;
        int samples, bits;
        QByteArray space;
    };
    const Case cases[] = {
        {"tiff_rgb8_icc_srgb_96dpi.tif", true, 3, 8, "RGB "},
        {"tiff_gray8_125dpi.tif", true, 1, 8, ""},
        {"tiff_bilevel_300dpi.tif", true, 1, 1, ""},
        {"tiff_rgb16_deflate_72dpi.tif", true, 3, 16, ""},
        {"jpeg_canon_eos_d60_300dpi.jpg", false, 0, 0, ""},
        {"no_such_file.tif", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TiffPicture tiff;
        EXPECT_EQ(tiff.open(testenv::fixture(QString::fromLatin1(c.file))), c.opens);
        EXPECT_EQ(tiff.samplesPerPixel(), c.samples);
        EXPECT_EQ(tiff.bitsPerSample(), c.bits);
        if (c.space.isEmpty()) {
            EXPECT_TRUE(tiff.colorProfile().isEmpty());
        } else {
            ASSERT_GE(tiff.colorProfile().size(), 128);
            EXPECT_EQ(tiff.colorProfile().mid(16, 4), c.space);
        }
    }
}

// A second open that fails resets samples, bits and profile rather than keeping the first file's
// facts.
TEST(TiffPictureRead, AFailedOpenForgetsTheFactsOfAnEarlierOne)
{
    TiffPicture tiff;
    ASSERT_TRUE(tiff.open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif"))));
    EXPECT_FALSE(tiff.open(testenv::fixture(QStringLiteral("jpeg_truncated.jpg"))));
    EXPECT_EQ(tiff.samplesPerPixel(), 0);
    EXPECT_EQ(tiff.bitsPerSample(), 0);
    EXPECT_TRUE(tiff.colorProfile().isEmpty());
}

// The profile goes into the file only when its colour space fits the data written.
TEST(TiffPictureProfile, EmbeddedOnlyWhenPresentAndOfTheWrittenColourSpace)
{
    // The grey profile is the RGB one with only its colour-space field changed, so the cases
    // differ in that field alone.
    const QByteArray rgbProfile = fixtureProfile();
    ASSERT_EQ(rgbProfile.mid(16, 4), QByteArray("RGB "));
    QByteArray grayProfile = rgbProfile;
    grayProfile.replace(16, 4, "GRAY");

    struct Case {
        const char* name;
        Variant variant;
        QByteArray profile;
        bool embedded;
    };
    // Bilevel data counts as grey for a profile, and bytes that are no profile are never embedded,
    // even with RGB data.
    const Case cases[] = {
        {"rgb data, RGB profile", Variant::RGB, rgbProfile, true},
        {"rgb data, no profile", Variant::RGB, QByteArray(), false},
        {"gray data, RGB profile", Variant::Gray, rgbProfile, false},
        {"bilevel data, RGB profile", Variant::BW, rgbProfile, false},
        {"gray data, GRAY profile", Variant::Gray, grayProfile, true},
        {"bilevel data, GRAY profile", Variant::BW, grayProfile, true},
        {"rgb data, GRAY profile", Variant::RGB, grayProfile, false},
        {"rgb data, bytes that are no profile", Variant::RGB, QByteArray(200, 'x'), false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("profile.tif"));
        TiffPicture tiff;
        tiff.pict = gradientPicture();
        ASSERT_TRUE(tiff.create(path));
        // Called for every case, including the empty and bogus ones; only what reaches the file is
        // checked.
        tiff.setColorProfile(c.profile);
        const bool written = c.variant == Variant::RGB ? tiff.writeRGB()
                             : c.variant == Variant::Gray ? tiff.writeGray()
                                                          : tiff.writeBW();
        EXPECT_TRUE(written);
        ASSERT_TRUE(tiff.close());
        const TiffFacts f = readFacts(path);
        if (c.embedded)
            EXPECT_EQ(f.icc, c.profile);
        else
            EXPECT_TRUE(f.icc.isEmpty());
    }
}

// The fixture profile is accepted, while empty bytes and a 12-byte string are refused.
TEST(TiffPictureProfile, SetColorProfileTellsWhetherTheBytesAreAProfile)
{
    TiffPicture tiff;
    EXPECT_TRUE(tiff.setColorProfile(fixtureProfile()));
    EXPECT_FALSE(tiff.setColorProfile(QByteArray()));
    EXPECT_FALSE(tiff.setColorProfile(QByteArray("RGB profile?")));
}

// One object writes two files in turn, each from create to close. The folder then holds exactly
// those two, so no temporary file is left over.
TEST(TiffPictureWrite, TheWriterObjectIsReusedForLaterFiles)
{
    QTemporaryDir dir;
    TiffPicture tiff;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("again%1.tif").arg(i));
        tiff.pict = gradientPicture(20 + i, 10);
        ASSERT_TRUE(tiff.create(path));
        tiff.setSamplesPerPixel(3);
        EXPECT_TRUE(tiff.writeRGB());
        ASSERT_TRUE(tiff.close());
        EXPECT_EQ(QImage(path).width(), 20 + i);
    }
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{QStringLiteral("again0.tif"), QStringLiteral("again1.tif")}));
}

TEST(TiffPictureWrite, BothByteOrdersGiveTheSamePicture)
{
    QTemporaryDir dir;
    for (int endian : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("endian%1.tif").arg(endian));
        TiffPicture tiff;
        tiff.pict = gradientPicture();
        ASSERT_TRUE(tiff.create(path, endian));
        EXPECT_TRUE(tiff.writeRGB());
        ASSERT_TRUE(tiff.close());
        // The first two bytes of a TIFF name its byte order: endian 1 gives big-endian "MM" and 2
        // gives little-endian "II".
        EXPECT_EQ(readAll(path).left(2), endian == 1 ? QByteArray("MM") : QByteArray("II"));
        EXPECT_EQ(maxChannelError(QImage(path), gradientPicture()), 0);
    }
}

// A failed write must leave an existing file exactly as it was and leave no temporary file behind.
class TiffPictureFailure : public ExistingTargetTest {
protected:
    // Sets existing.tif as the existing target for ExistingTargetTest.
    TiffPictureFailure() : ExistingTargetTest("existing.tif") {}
};

// A 4096-byte file size limit during writeRGB makes the write of a 300 × 300 picture fail. The
// limit is lifted at the end of its scope, and close still reports the failure.
TEST_F(TiffPictureFailure, FullDiskDuringTheWrite)
{
    TiffPicture tiff;
    tiff.pict = noisePicture(300, 300);
    ASSERT_TRUE(tiff.create(target));
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(tiff.writeRGB());
    }
    EXPECT_FALSE(tiff.errorText().isEmpty());
    EXPECT_FALSE(tiff.close());
    expectTargetUntouched();
}

// The last bytes of a TIFF (the directory) are written when the file is completed.
TEST_F(TiffPictureFailure, FullDiskForTheLastByte)
{
    // A probe write of the same 200 × 100 picture finds the full file size, then the probe is
    // removed so it does not stay in the folder.
    const QString probe = dir.filePath(QStringLiteral("probe.tif"));
    qint64 fullSize = 0;
    {
        TiffPicture tiff;
        tiff.pict = gradientPicture(200, 100);
        ASSERT_TRUE(tiff.create(probe));
        ASSERT_TRUE(tiff.writeRGB());
        ASSERT_TRUE(tiff.close());
        fullSize = QFileInfo(probe).size();
        ASSERT_TRUE(QFile::remove(probe));
    }
    TiffPicture tiff;
    tiff.pict = gradientPicture(200, 100);
    ASSERT_TRUE(tiff.create(target));
    {
        // A limit one byte under the full size lets everything but the last byte through, and
        // writeRGB must still report the failure.
        FileSizeLimit limit(static_cast<rlim_t>(fullSize - 1));
        EXPECT_FALSE(tiff.writeRGB());
    }
    EXPECT_FALSE(tiff.close());
    expectTargetUntouched();
}

// A write and a close before create both fail. After create the first write succeeds, a second is
// refused, and the file holds the 3-sample RGB image.
TEST_F(TiffPictureFailure, WriteWithoutCreateAndSecondWrite)
{
    TiffPicture tiff;
    tiff.pict = gradientPicture();
    EXPECT_FALSE(tiff.writeRGB());
    EXPECT_FALSE(tiff.close());
    ASSERT_TRUE(tiff.create(target));
    EXPECT_TRUE(tiff.writeRGB());
    EXPECT_FALSE(tiff.writeGray());  // one image per file
    EXPECT_TRUE(tiff.close());
    EXPECT_EQ(readFacts(target).samples, 3);
}

// Uses of the writer that write nothing: each fails where it goes wrong, and the existing file
// stays as it was.
struct MisuseCase {
    const char* name;
    // What is done with a fresh writer, which is dropped afterwards.
    void (*use)(TiffPicture& tiff, const QString& target);
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

// Joins the existing-target fixture with a MisuseCase parameter.
class TiffPictureMisuse : public TiffPictureFailure, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(TiffPictureMisuse, LeavesTheTargetAsItWas)
{
    {
        // The writer is destroyed at the end of this scope, before the target is checked, so
        // DroppedWithoutClose covers destruction after a write with no close.
        TiffPicture tiff;
        GetParam().use(tiff, target);
    }
    expectTargetUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Uses, TiffPictureMisuse,
    ::testing::Values(MisuseCase{"NoPictureToWrite",
                                 [](TiffPicture& tiff, const QString& target) {
                                     // create succeeds even with no picture set; the failure comes
                                     // at the write.
                                     ASSERT_TRUE(tiff.create(target));
                                     EXPECT_FALSE(tiff.writeGray());
                                     EXPECT_FALSE(tiff.close());
                                 }},
                      MisuseCase{"ClosedWithoutAWrite",
                                 [](TiffPicture& tiff, const QString& target) {
                                     tiff.pict = gradientPicture();
                                     ASSERT_TRUE(tiff.create(target));
                                     // close without a write fails, and the target must keep its
                                     // old content.
                                     EXPECT_FALSE(tiff.close());
                                 }},
                      MisuseCase{"DroppedWithoutClose",
                                 [](TiffPicture& tiff, const QString& target) {
                                     tiff.pict = gradientPicture();
                                     ASSERT_TRUE(tiff.create(target));
                                     EXPECT_TRUE(tiff.writeRGB());
                                 }},
                      MisuseCase{"FolderThatIsAFile",
                                 [](TiffPicture& tiff, const QString& target) {
                                     tiff.pict = gradientPicture();
                                     // The target is a file, so a path inside it cannot be
                                     // created; the later write and close then fail as they do
                                     // without create.
                                     EXPECT_FALSE(tiff.create(target + QStringLiteral("/inside.tif")));
                                     EXPECT_FALSE(tiff.writeRGB());
                                     EXPECT_FALSE(tiff.close());
                                 }}),
    testenv::PrintedCaseName());

} // namespace
