/*
 * Tests the JPEG exporter by writing files and reading them back with libjpeg's own decompressor,
 * so each check rests on what the file states and not on the exporter's code. readHeader and
 * readProfile both set jumpBack as libjpeg's error_exit and recover at a setjmp point, returning
 * an empty result instead of ending the process. Density, quality, chroma sampling, transparency
 * and ICC embedding are checked on the headers and markers written. The failure cases, built on
 * ExistingTargetTest and FileSizeLimit, check that a failed export returns false, and
 * expectTargetUntouched then checks the target that was already there.
 */
#include "platform/imaging/JpegExporter.h"
#include "support/CaseNames.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

using platform::JpegExporter;
using namespace writetest;

namespace {

// What libjpeg's own header reader finds in a file.
struct JpegHeader {
    // Stays false when the file cannot be opened or libjpeg raises an error, and then every other
    // field keeps its default.
    bool read = false;
    bool jfif = false;
    int densityUnit = -1, xDensity = -1, yDensity = -1;
    int width = 0, height = 0, components = 0;
    int hSampling[3] = {0, 0, 0}, vSampling[3] = {0, 0, 0};
    // Entry 0 of quantization table slot 0, the slot libjpeg's defaults use for luminance; -1 when
    // that slot holds no table.
    int firstLuminanceQuant = -1;
    // Set only when all DCTSIZE2 (64) entries of that table are 1.
    bool allLuminanceQuantOne = false;
};

// The jpeg_error_mgr must stay the first member, so the pointer libjpeg keeps in cinfo->err can be
// cast back to the whole struct in jumpBack.
struct ReadErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a longjmp back to the setjmp
// of the reader that owns these errors.
void jumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ReadErrors*>(cinfo->err)->jump, 1);
}

JpegHeader readHeader(const QString& path)
{
    JpegHeader h;
    // encodeName gives the path in the local file system's encoding, which fopen needs.
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in) return h;
    jpeg_decompress_struct cinfo;
    ReadErrors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    // Returns a second time through jumpBack when libjpeg fails; the partly filled header is
    // dropped and a default JpegHeader with read false is returned.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
        return JpegHeader();
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    // Only the header is parsed, no pixels are decoded; TRUE makes libjpeg treat a tables-only
    // stream as an error.
    jpeg_read_header(&cinfo, TRUE);
    h.read = true;
    h.jfif = cinfo.saw_JFIF_marker;
    h.densityUnit = cinfo.density_unit;
    h.xDensity = cinfo.X_density;
    h.yDensity = cinfo.Y_density;
    h.width = static_cast<int>(cinfo.image_width);
    h.height = static_cast<int>(cinfo.image_height);
    h.components = cinfo.num_components;
    // At most three components are recorded, the size of the sampling arrays.
    for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
        h.hSampling[c] = cinfo.comp_info[c].h_samp_factor;
        h.vSampling[c] = cinfo.comp_info[c].v_samp_factor;
    }
    // The slot pointer is null when the file defines no table in slot 0, and then both
    // quantization fields keep their defaults.
    if (JQUANT_TBL* luminance = cinfo.quant_tbl_ptrs[0]) {
        h.firstLuminanceQuant = luminance->quantval[0];
        h.allLuminanceQuantOne = true;
        // The &= keeps the flag true only while every entry seen so far is 1.
        for (int i = 0; i < DCTSIZE2; ++i) h.allLuminanceQuantOne &= luminance->quantval[i] == 1;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return h;
}

// asked is the resolution handed to the exporter; written is the value expected in the JFIF
// density fields.
struct DensityCase {
    int asked;
    int written;
};

// gtest prints a case with this, so it is shown by its asked value.
void PrintTo(const DensityCase& c, std::ostream* os) { *os << "asked " << c.asked << " ppi"; }

class JpegDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(JpegDensity, WrittenInDotsPerInchWithinTheSixteenBitField)
{
    QTemporaryDir dir;
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("density.jpg"));
    // Unit 1 is the JFIF code for dots per inch, which densityUnit is checked against below.
    exporter.resolutionUnit = 1;
    exporter.verticalResolution = GetParam().asked;
    exporter.horizontalResolution = GetParam().asked;
    exporter.quality = 100;
    exporter.picture = gradientPicture();
    ASSERT_TRUE(exporter.exportFile()) << exporter.errorText().toStdString();

    const JpegHeader h = readHeader(exporter.file);
    ASSERT_TRUE(h.read);
    EXPECT_TRUE(h.jfif);
    EXPECT_EQ(h.densityUnit, 1);
    EXPECT_EQ(h.xDensity, GetParam().written);
    EXPECT_EQ(h.yDensity, GetParam().written);
}

// JFIF densities are 16-bit, so 70000 is expected clamped to 65535, and a zero or negative ask is
// expected written as 1.
INSTANTIATE_TEST_SUITE_P(Densities, JpegDensity,
                         ::testing::Values(DensityCase{326, 326}, DensityCase{300, 300}, DensityCase{1200, 1200},
                                           DensityCase{65535, 65535}, DensityCase{70000, 65535},
                                           DensityCase{0, 1}, DensityCase{-5, 1}),
                         testenv::PrintedCaseName());

TEST(JpegExporter, HorizontalAndVerticalDensitiesAreKeptApart)
{
    QTemporaryDir dir;
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("aspect.jpg"));
    // Different values per axis show that one resolution is not copied into the other.
    exporter.horizontalResolution = 150;
    exporter.verticalResolution = 600;
    exporter.picture = gradientPicture();
    ASSERT_TRUE(exporter.exportFile());
    const JpegHeader h = readHeader(exporter.file);
    EXPECT_EQ(h.densityUnit, 1);  // the default unit
    EXPECT_EQ(h.xDensity, 150);
    EXPECT_EQ(h.yDensity, 600);
}

TEST(JpegExporter, QualityHundredKeepsFullColourAndComesCloseToTheSource)
{
    QTemporaryDir dir;
    QImage source(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    ASSERT_FALSE(source.isNull());
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("q100.jpg"));
    exporter.quality = 100;
    exporter.picture = source;
    ASSERT_TRUE(exporter.exportFile());

    const JpegHeader h = readHeader(exporter.file);
    EXPECT_EQ(h.width, source.width());
    EXPECT_EQ(h.height, source.height());
    EXPECT_EQ(h.components, 3);
    EXPECT_TRUE(h.allLuminanceQuantOne);  // what libjpeg makes of quality 100
    // 1x1 sampling on every component means the chroma is not subsampled at quality 100.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(h.hSampling[c], 1) << c;
        EXPECT_EQ(h.vSampling[c], 1) << c;
    }
    // The file is decoded back through Qt and compared with the source, allowing at most 4 per
    // channel.
    EXPECT_LE(maxChannelError(QImage(exporter.file), source), 4);
}

TEST(JpegExporter, TheQualityIsTheOneGiven)
{
    QTemporaryDir dir;
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("q75.jpg"));
    exporter.quality = 75;
    exporter.picture = gradientPicture();
    ASSERT_TRUE(exporter.exportFile());
    const JpegHeader h = readHeader(exporter.file);
    // libjpeg scales its standard luminance table (first entry 16) to 50 % at quality 75.
    EXPECT_EQ(h.firstLuminanceQuant, 8);
    EXPECT_EQ(h.hSampling[0], 2);  // below 90 the chroma is subsampled as libjpeg does by default
}

TEST(JpegExporter, TransparentPartsAreLaidOverWhite)
{
    QTemporaryDir dir;
    QImage clear(16, 16, QImage::Format_ARGB32);
    // Every pixel is fully transparent black, so only the white underlay can make the decoded
    // centre light.
    clear.fill(qRgba(0, 0, 0, 0));
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("clear.jpg"));
    exporter.quality = 100;
    exporter.picture = clear;
    ASSERT_TRUE(exporter.exportFile());
    const QImage back(exporter.file);
    // A grey level of at least 250 leaves room for JPEG rounding around pure white.
    EXPECT_GE(qGray(back.pixel(8, 8)), 250);
}

// Fixture whose target is named existing.jpg; target, dir and expectTargetUntouched come from
// ExistingTargetTest.
class JpegExporterFailure : public ExistingTargetTest {
protected:
    JpegExporterFailure() : ExistingTargetTest("existing.jpg") {}
};

// libjpeg reports the failed write through its error handler; the process must go on.
TEST_F(JpegExporterFailure, FullDiskDuringTheWrite)
{
    JpegExporter exporter;
    exporter.file = target;
    exporter.quality = 100;
    // Random noise compresses poorly, which keeps a 400x400 file large beside the 8192-byte limit
    // below.
    exporter.picture = noisePicture(400, 400);
    {
        // The limit holds only inside this block, so the checks after it run without it.
        FileSizeLimit limit(8192);
        EXPECT_FALSE(exporter.exportFile());
    }
    EXPECT_FALSE(exporter.errorText().isEmpty());
    expectTargetUntouched();
}

// The end of the file is written only when the encoder finishes and the stream is flushed.
TEST_F(JpegExporterFailure, FullDiskForTheLastByte)
{
    JpegExporter exporter;
    // A first, unlimited export to a probe file only measures the exact size this picture and
    // quality give.
    exporter.file = dir.filePath(QStringLiteral("probe.jpg"));
    exporter.quality = 100;
    exporter.picture = gradientPicture(200, 100);
    ASSERT_TRUE(exporter.exportFile());
    const qint64 fullSize = QFileInfo(exporter.file).size();
    // The probe is removed again so it does not stay beside the target.
    ASSERT_TRUE(QFile::remove(exporter.file));

    exporter.file = target;
    {
        // One byte short of the measured size, so everything but the very last byte can be
        // written.
        FileSizeLimit limit(static_cast<rlim_t>(fullSize - 1));
        EXPECT_FALSE(exporter.exportFile());
    }
    expectTargetUntouched();
}

TEST_F(JpegExporterFailure, FolderThatIsAFile)
{
    JpegExporter exporter;
    // The target already exists as a file, so no file can be created below it.
    exporter.file = target + QStringLiteral("/inside.jpg");
    exporter.picture = gradientPicture();
    EXPECT_FALSE(exporter.exportFile());
    expectTargetUntouched();
}

TEST_F(JpegExporterFailure, NoPicture)
{
    // No picture is set, leaving the exporter nothing to encode.
    JpegExporter exporter;
    exporter.file = target;
    EXPECT_FALSE(exporter.exportFile());
    expectTargetUntouched();
}

TEST_F(JpegExporterFailure, ASuccessfulWriteReplacesTheTarget)
{
    JpegExporter exporter;
    exporter.file = target;
    exporter.picture = gradientPicture();
    ASSERT_TRUE(exporter.exportFile());
    EXPECT_EQ(QImage(target).size(), gradientPicture().size());
    // The folder still holds exactly one name, so no side or temporary file is left beside the
    // replaced target.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("existing.jpg")});
}

// The profile of the picture's pixels, read back by libjpeg's own reader, with the number of APP2
// markers it came in.
QByteArray readProfile(const QString& path, int* markers)
{
    *markers = 0;
    QByteArray profile;
    std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in) return profile;
    jpeg_decompress_struct cinfo;
    ReadErrors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
        return QByteArray();
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    // APP2 markers are kept whole (up to 0xffff bytes each) so both the count below and
    // jpeg_read_icc_profile can see them; this has to be set before jpeg_read_header.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xffff);
    // Markers are only looked at when the header was read as a full image header.
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 2) ++*markers;
        JOCTET* data = nullptr;
        unsigned int size = 0;
        // jpeg_read_icc_profile joins the APP2 chunks in sequence order into one malloc'd buffer,
        // hence std::free after the copy.
        if (jpeg_read_icc_profile(&cinfo, &data, &size)) {
            profile = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
            std::free(data);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return profile;
}

// An RGB profile is embedded whole, in as many APP2 markers as it needs (one holds 65519 bytes of
// it); a profile of another colour space, or bytes that are no profile, are not embedded at all.
TEST(JpegExporter, EmbedsAnRgbProfileSplitOverAsManyMarkersAsItNeeds)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray profile;
        int markers;  // APP2 markers in the file; 0 when nothing is embedded
    };
    // 65519 bytes fill one marker exactly; one byte more needs a second; 150000 bytes need
    // ceil(150000 / 65519) = 3.
    const Case cases[] = {
        {"small RGB", iccProfile(3000), 1},
        {"one marker full", iccProfile(65519), 1},
        {"one byte more", iccProfile(65520), 2},
        {"large RGB", iccProfile(150000), 3},
        {"grey", iccProfile(3000, "GRAY"), 0},
        {"CMYK", iccProfile(3000, "CMYK"), 0},
        {"no profile", QByteArray("not an ICC profile at all, but long enough to look like one").repeated(4), 0},
        {"none", QByteArray(), 0},
    };
    // Every case writes the same out.jpg, replacing the file of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("out.jpg"));
        JpegExporter exporter;
        exporter.file = path;
        exporter.quality = 90;
        exporter.picture = gradientPicture(40, 30);
        exporter.iccProfile = c.profile;
        ASSERT_TRUE(exporter.exportFile()) << exporter.errorText().toStdString();
        // readProfile sets the count to 0 before it reads, so -1 never survives the call.
        int markers = -1;
        const QByteArray back = readProfile(path, &markers);
        EXPECT_EQ(markers, c.markers);
        // When no marker is expected the profile read back must be empty, whatever bytes were
        // handed to the exporter.
        EXPECT_EQ(back, c.markers > 0 ? c.profile : QByteArray());
        EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    }
}

} // namespace
