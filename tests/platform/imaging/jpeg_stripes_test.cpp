// A large picture is encoded as a JPEG in stripes on several cores. The file is, byte for byte, the
// one libjpeg writes for the whole picture with a restart interval of one stripe (whatever the
// number of threads), and it decodes to the very pixels the file without restarts decodes to.
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/JpegExporter.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <jpeglib.h>

using platform::JpegExporter;

namespace {

// Builds the same picture on every call: a fixed-seed linear congruential generator adds grain to
// position ramps, alpha varies with position for the transparent case, and the final conversion
// gives the asked format.
QImage scene(int width, int height, QImage::Format format)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    quint32 seed = 3;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The top four bits of the 32-bit state: a grain of 0 to 15.
            const int grain = int(seed >> 28);
            // Each & 0xFF wraps its ramp into 0..255; alpha (x * 7 + y) wraps the same way.
            line[x] = qRgba((x / 3 + grain) & 0xFF, (y / 2 + grain) & 0xFF, ((x + y) / 5) & 0xFF, (x * 7 + y) & 0xFF);
        }
    }
    return picture.convertToFormat(format);
}

// As in the other JPEG tests, jpeg_error_mgr stays first so cinfo->err can be cast back to the
// whole struct.
struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Returns to the setjmp in libjpegsOwn instead of letting libjpeg end the process.
void jumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}

// libjpeg's own encoding of the whole picture (laid over white, as the exporter lays it), with the
// exporter's settings and the given restart interval in MCUs (0: none).
QByteArray libjpegsOwn(const QImage& picture, int quality, int density, unsigned restartInterval, const QByteArray& profile)
{
    // Flattening first leaves opaque pixels, so the 4-byte input below carries no alpha for
    // libjpeg to ignore.
    const QImage flat = platform::ImageTransforms::flattenedOnWhite(picture);
    jpeg_compress_struct cinfo;
    Errors errors;
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    // On a libjpeg error the buffer grown by jpeg_mem_dest is freed and an empty array is
    // returned.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(memory);
        return QByteArray();
    }
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest grows the buffer with malloc as needed and sets size when compression
    // finishes, hence std::free at the end.
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = static_cast<JDIMENSION>(flat.width());
    cinfo.image_height = static_cast<JDIMENSION>(flat.height());
    cinfo.input_components = 4;
    // JCS_EXT_BGRX takes each 32-bit QRgb as B, G, R, X bytes, its layout on a little-endian
    // machine; the X byte is skipped.
    cinfo.in_color_space = JCS_EXT_BGRX;
    // Defaults must come before the quality and sampling changes, since jpeg_set_defaults
    // overwrites both.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // From quality 90 up every component gets 1x1 sampling; below 90 libjpeg's default 2x2
    // luminance sampling stays, as the quality-85 case relies on.
    if (quality >= 90)
        for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    // Huffman tables stay libjpeg's standard ones instead of being optimized for this picture.
    cinfo.optimize_coding = FALSE;
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    // The cast keeps only the low 16 bits; the tests pass 300.
    cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(density);
    cinfo.restart_interval = restartInterval;
    // TRUE writes all tables; the ICC profile has to come after jpeg_start_compress and before the
    // first scanline.
    jpeg_start_compress(&cinfo, TRUE);
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(profile.constData()), static_cast<unsigned>(profile.size()));
    for (int y = 0; y < flat.height(); ++y) {
        // The const_cast is needed only because JSAMPROW is a non-const pointer; libjpeg just
        // reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(flat.constScanLine(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray out(reinterpret_cast<const char*>(memory), static_cast<int>(size));
    std::free(memory);
    return out;
}

// The restart interval the file states (its DRI marker), 0 when none.
int restartIntervalOf(const QByteArray& file)
{
    // Walks marker segments from just after SOI (offset 2) and stops at any byte that does not
    // start a marker.
    for (int at = 2; at + 4 <= file.size() && static_cast<uchar>(file[at]) == 0xFF;) {
        const uchar marker = static_cast<uchar>(file[at + 1]);
        // Big-endian segment length that counts its own two bytes but not the marker, hence the
        // step of 2 + length; for an APP0 of length 16 at offset 2 the next marker is at 20.
        const int length = (static_cast<uchar>(file[at + 2]) << 8) | static_cast<uchar>(file[at + 3]);
        // 0xDD is DRI; its two payload bytes are the interval.
        if (marker == 0xDD) return (static_cast<uchar>(file[at + 4]) << 8) | static_cast<uchar>(file[at + 5]);
        // 0xDA is SOS: no DRI is looked for once the scan has started.
        if (marker == 0xDA) return 0;
        at += 2 + length;
    }
    return 0;
}

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Case {
    const char* name;
    int width, height, quality;
    QImage::Format format;
};

// gtest prints a case with this, by its name only.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class JpegStripes : public ::testing::TestWithParam<Case> {};

TEST_P(JpegStripes, AreTheFileLibjpegWritesWithRestartsAndDecodeToTheSamePixels)
{
    const Case c = GetParam();
    const QImage picture = scene(c.width, c.height, c.format);
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    QTemporaryDir dir;
    QByteArray files[2];
    // One thread and four: how many threads encode the stripes must not change a byte.
    const int threadCounts[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        JpegExporter exporter;
        exporter.file = dir.filePath(QStringLiteral("out%1.jpg").arg(i));
        exporter.quality = c.quality;
        exporter.horizontalResolution = exporter.verticalResolution = 300;
        exporter.picture = picture;
        exporter.iccProfile = profile;
        exporter.threads = threadCounts[i];
        ASSERT_TRUE(exporter.exportFile()) << exporter.errorText().toStdString();
        files[i] = readAll(exporter.file);
    }
    EXPECT_EQ(files[0], files[1]) << "the same file on one thread and on four";
    // The interval is read from the exporter's own file and then handed to libjpeg, so the test
    // fixes no stripe height of its own.
    const int interval = restartIntervalOf(files[1]);
    EXPECT_GT(interval, 0) << "a picture this large is encoded in stripes";
    EXPECT_EQ(files[1], libjpegsOwn(picture, c.quality, 300, static_cast<unsigned>(interval), profile));

    const QImage striped = QImage::fromData(files[1], "JPEG");
    // Interval 0 gives the plain file without restarts; restart markers only reset the coding
    // state, so the decoded pixels must match exactly.
    const QImage plain = QImage::fromData(libjpegsOwn(picture, c.quality, 300, 0, profile), "JPEG");
    ASSERT_FALSE(striped.isNull());
    EXPECT_EQ(striped, plain);
}

// Odd sizes leave a partial last stripe; quality 85 takes the subsampled path; the ARGB32 case
// goes through flattening; the wide case has few, very long rows.
INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegStripes,
    ::testing::Values(Case{"full_colour", 1203, 1999, 100, QImage::Format_RGB32},
                      Case{"halved_colour", 1001, 1777, 85, QImage::Format_RGB32},
                      Case{"transparent", 997, 1203, 100, QImage::Format_ARGB32},
                      Case{"wide", 9001, 300, 100, QImage::Format_RGB32}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A picture of one stripe is written as before: without restarts.
TEST(JpegStripes, ASmallPictureHasNoRestarts)
{
    // At 300x200 the picture fits in one stripe, so the file must equal libjpeg's with interval 0
    // and, no profile being set, no APP2 marker.
    const QImage picture = scene(300, 200, QImage::Format_RGB32);
    QTemporaryDir dir;
    JpegExporter exporter;
    exporter.file = dir.filePath(QStringLiteral("small.jpg"));
    exporter.quality = 100;
    exporter.horizontalResolution = exporter.verticalResolution = 300;
    exporter.picture = picture;
    ASSERT_TRUE(exporter.exportFile());
    EXPECT_EQ(readAll(exporter.file), libjpegsOwn(picture, 100, 300, 0, QByteArray()));
}

} // namespace
