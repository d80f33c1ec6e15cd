// The ceiling on the size of a picture to decode: the rule itself, the memory the system reports,
// and files that declare far more pixels than their bytes hold, refused before any decoding.
#include "platform/imaging/GraphicsMagick.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <Magick++.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

using platform::ImageDecoder;
using platform::JpegDecoder;
using platform::PictureSizeLimit;

namespace {

constexpr qint64 kMiB = 1LL << 20;

struct RuleCase {
    const char* name;
    qint64 width, height, available;
    bool allowed;
};

class PictureSizeRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PictureSizeRule, Decides)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(PictureSizeLimit::allows(c.width, c.height, c.available), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSizeRule,
    ::testing::Values(RuleCase{"SmallWithMemoryUnknown", 640, 480, -1, true},
                      RuleCase{"HundredMegapixelsWithPlentyOfMemory", 10000, 10000, 16384 * kMiB, true},
                      RuleCase{"AtTheCeiling", 16384, 16384, -1, true},
                      RuleCase{"JustOverTheCeiling", 16384, 16385, -1, false},
                      RuleCase{"OverTheCeilingWhateverTheMemory", 20000, 20000, 1LL << 50, false},
                      RuleCase{"OneSideHuge", 0x7fffffffLL, 1, -1, false},
                      RuleCase{"SideBeyond31Bits", 0x80000000LL, 1, -1, false},
                      RuleCase{"Empty", 0, 100, -1, false},
                      RuleCase{"Negative", -5, 100, -1, false},
                      // 4000 × 4000 × 8 bytes is 122 MiB; with 256 MiB headroom 378 MiB are needed.
                      RuleCase{"FitsTheMemoryExactly", 4000, 4000, 4000LL * 4000 * 8 + 256 * kMiB, true},
                      RuleCase{"OneByteShortOfMemory", 4000, 4000, 4000LL * 4000 * 8 + 256 * kMiB - 1, false},
                      RuleCase{"NoMemoryAtAll", 10, 10, 0, false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(PictureSizeLimit, ReadsMemAvailableFromMeminfo)
{
    EXPECT_EQ(PictureSizeLimit::parseMemAvailable("MemTotal:       24682196 kB\nMemFree:        19739408 kB\n"
                                                  "MemAvailable:   21933608 kB\nBuffers:  12396 kB\n"),
              21933608LL * 1024);
    EXPECT_EQ(PictureSizeLimit::parseMemAvailable("MemTotal: 100 kB\n"), -1);
    EXPECT_EQ(PictureSizeLimit::parseMemAvailable("MemAvailable: lots\n"), -1);
    EXPECT_EQ(PictureSizeLimit::parseMemAvailable(""), -1);
    EXPECT_GT(PictureSizeLimit::availableMemory(), 0);  // Linux always reports it
}

// A baseline JPEG of 16 × 16 pixels whose frame header then declares width × height.
QByteArray jpegDeclaring(int width, int height)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(picture)) return QByteArray();
    QByteArray bytes = buffer.data();
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0) return QByteArray();
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
    return bytes;
}

// An uncompressed 8-bit grey TIFF of width × height pixels, one row per strip, whose strips all
// point at the same single row of bytes: a small file that decodes to a huge picture.
QByteArray tiffWithEveryStripOnOneRow(quint32 width, quint32 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint16 entries = 9;
    const quint32 ifd = 8;
    const quint32 offsetsAt = ifd + 2 + entries * 12 + 4;
    const quint32 countsAt = offsetsAt + 4 * height;
    const quint32 rowAt = countsAt + 4 * height;
    out.writeRawData("II", 2);
    out << quint16(42) << ifd << entries;
    const auto entry = [&out](quint16 tag, quint16 type, quint32 count, quint32 value) {
        out << tag << type << count;
        if (type == 3 && count == 1) out << quint16(value) << quint16(0);
        else out << value;
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, height, height == 1 ? rowAt : offsetsAt);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, 1);
    entry(279, 4, height, height == 1 ? width : countsAt);
    out << quint32(0);
    for (quint32 i = 0; i < height; ++i) out << rowAt;
    for (quint32 i = 0; i < height; ++i) out << width;
    for (quint32 x = 0; x < width; ++x) out << quint8(x & 0xff);
    return bytes;
}

struct OversizedCase {
    const char* name;
    bool tiff;
    int width, height;
    qint64 available;  // the memory the system reports; -1 for the real amount
};

class OversizedFiles : public ::testing::TestWithParam<OversizedCase> {
protected:
    void TearDown() override { PictureSizeLimit::setAvailableMemoryOverride(-1); }
};

TEST_P(OversizedFiles, AreRefusedAsUnreadableBeforeDecoding)
{
    const OversizedCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.name) + (c.tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg")));
    const QByteArray bytes = c.tiff ? tiffWithEveryStripOnOneRow(c.width, c.height) : jpegDeclaring(c.width, c.height);
    ASSERT_FALSE(bytes.isEmpty());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    PictureSizeLimit::setAvailableMemoryOverride(c.available);

    QElapsedTimer clock;
    clock.start();
    const platform::DecodedImage decoded = ImageDecoder::decode(path);
    EXPECT_TRUE(decoded.picture.isNull());
    if (!c.tiff) {
        QImage picture;
        EXPECT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Failed);
        EXPECT_TRUE(picture.isNull());
    }
    // Refused from the header: no time goes into pixels (decoding took seconds before).
    EXPECT_LT(clock.elapsed(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, OversizedFiles,
                         ::testing::Values(OversizedCase{"JpegOverTheCeiling", false, 20000, 20000, -1},
                                           OversizedCase{"TiffOverTheCeiling", true, 20000, 20000, -1},
                                           OversizedCase{"JpegBeyondTheMemory", false, 6000, 6000, 300 * kMiB},
                                           OversizedCase{"TiffBeyondTheMemory", true, 6000, 6000, 300 * kMiB}),
                         [](const ::testing::TestParamInfo<OversizedCase>& info) {
                             return std::string(info.param.name);
                         });

// The same kinds of file at a size within the limits are read: the refusal above is the limit's.
TEST(PictureSizeLimit, TheSameFilesAtAnOrdinarySizeDecode)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("small.jpg"));
    const QString tiff = dir.filePath(QStringLiteral("small.tif"));
    for (const auto& [path, bytes] : {std::make_pair(jpeg, jpegDeclaring(300, 200)),
                                      std::make_pair(tiff, tiffWithEveryStripOnOneRow(300, 200))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    EXPECT_EQ(ImageDecoder::decode(jpeg).picture.size(), QSize(300, 200));
    EXPECT_EQ(ImageDecoder::decode(tiff).picture.size(), QSize(300, 200));
}

TEST(PictureSizeLimit, PicturesWithinTheMemoryStillDecode)
{
    PictureSizeLimit::setAvailableMemoryOverride(300 * kMiB);
    for (const char* name : {"jpeg_canon_eos_d60_300dpi.jpg", "tiff_rgb16_deflate_72dpi.tif", "png_gray_alpha_72dpi.png"})
        EXPECT_FALSE(ImageDecoder::decode(testenv::fixture(QLatin1String(name))).picture.isNull()) << name;
    PictureSizeLimit::setAvailableMemoryOverride(-1);
}

TEST(PictureSizeLimit, GraphicsMagickReadsNoMoreThanItsLimit)
{
    const std::string tiff = "TIFF:" + QFile::encodeName(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif"))).toStdString();
    platform::GraphicsMagick::limitPixels(100 * 100);  // the file holds 128 × 128
    Magick::Image refused;
    refused.quiet(true);
    EXPECT_ANY_THROW(refused.read(tiff));
    platform::GraphicsMagick::limitPixels(PictureSizeLimit::kMaxPixels);
    Magick::Image read;
    read.quiet(true);
    EXPECT_NO_THROW(read.read(tiff));
    EXPECT_EQ(read.columns(), 128u);
}

} // namespace
