// The ceiling on the size of a picture to decode: the rule itself, the memory the system reports,
// and files that declare far more pixels than their bytes hold, refused before any decoding.
#include "platform/base/WorkerPool.h"
#include "platform/imaging/GraphicsMagick.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/DeclaredSizeJpeg.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <Magick++.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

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

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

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

// The process-wide budget follows the machine's memory: half of it, with a floor for small
// machines and the fixed budget when the memory is not known.
TEST(PictureSizeLimit, TheBudgetIsAShareOfTheMachinesMemory)
{
    const qint64 kGiB = 1LL << 30;
    EXPECT_EQ(PictureSizeLimit::parseMemTotal("MemTotal:       24682196 kB\nMemFree:        19739408 kB\n"),
              24682196LL * 1024);
    EXPECT_EQ(PictureSizeLimit::parseMemTotal("MemAvailable: 100 kB\n"), -1);
    EXPECT_EQ(PictureSizeLimit::budgetFor(32 * kGiB), 16 * kGiB);
    EXPECT_EQ(PictureSizeLimit::budgetFor(8 * kGiB), 4 * kGiB);
    EXPECT_EQ(PictureSizeLimit::budgetFor(2 * kGiB), PictureSizeLimit::kLeastProcessBytes);
    EXPECT_EQ(PictureSizeLimit::budgetFor(-1), PictureSizeLimit::kProcessBytes);
    // This machine's budget is its share; a test's own budget holds while it is set.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    EXPECT_EQ(PictureSizeLimit::processBytes(), PictureSizeLimit::budgetFor(PictureSizeLimit::parseMemTotal(meminfo.read(16384))));
    PictureSizeLimit::setProcessBytesOverride(5 * kMiB);
    EXPECT_EQ(PictureSizeLimit::processBytes(), 5 * kMiB);
    PictureSizeLimit::setProcessBytesOverride(-1);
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

void PrintTo(const OversizedCase& c, std::ostream* os) { *os << c.name; }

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



// --- The process-wide budget ----------------------------------------------------------------

class PictureBudget : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(PictureSizeLimit::heldBytes(), 0); }
    void TearDown() override
    {
        PictureSizeLimit::setProcessBytesOverride(-1);
        EXPECT_EQ(PictureSizeLimit::heldBytes(), 0) << "every picture gives its bytes back when it goes";
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PictureBudget, AReservationLivesAsLongAsThePictureItIsAttachedTo)
{
    PictureSizeLimit::Reservation reservation = PictureSizeLimit::reserve(1000, 500);
    ASSERT_TRUE(reservation.isValid());
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 1000 * 500 * 4);

    QImage made(1000, 500, QImage::Format_ARGB32);
    made.fill(qRgba(10, 20, 30, 40));
    made.setDotsPerMeterX(11811);
    made.setDotsPerMeterY(5906);
    made.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
    made.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const uchar* pixels = made.constBits();
    QImage held = PictureSizeLimit::attach(std::move(made), std::move(reservation));
    EXPECT_FALSE(reservation.isValid());
    // The same pixels, not a copy, with the picture's facts.
    EXPECT_EQ(held.constBits(), pixels);
    EXPECT_EQ(held.size(), QSize(1000, 500));
    EXPECT_EQ(held.format(), QImage::Format_ARGB32);
    EXPECT_EQ(held.pixel(999, 499), qRgba(10, 20, 30, 40));
    EXPECT_EQ(held.dotsPerMeterX(), 11811);
    EXPECT_EQ(held.dotsPerMeterY(), 5906);
    EXPECT_EQ(held.text(QStringLiteral("Comment")), QStringLiteral("kept"));
    EXPECT_EQ(held.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(PictureSizeLimit::heldBytes(), held.sizeInBytes());

    // Copies share the reservation; it ends with the last of them.
    QImage copy = held;
    held = QImage();
    EXPECT_EQ(PictureSizeLimit::heldBytes(), copy.sizeInBytes());
    copy = QImage();
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 0);

    // A reservation that no picture takes is given back when it goes.
    {
        PictureSizeLimit::Reservation unused = PictureSizeLimit::reserve(100, 100);
        EXPECT_EQ(PictureSizeLimit::heldBytes(), 100 * 100 * 4);
    }
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 0);
}

// Budget 16 MiB; each 1024 × 1024 picture holds 4 MiB and asks 8 MiB while it is decoded.
TEST_F(PictureBudget, DecodedPicturesCountUntilTheyGo)
{
    PictureSizeLimit::setProcessBytesOverride(16 * kMiB);
    const QString path = write(QStringLiteral("declares-1024.jpg"), jpegDeclaring(1024, 1024));
    std::vector<QImage> held;
    for (int i = 0; i < 3; ++i) {
        QImage picture = ImageDecoder::decode(path).picture;
        ASSERT_EQ(picture.size(), QSize(1024, 1024)) << i;
        held.push_back(picture);
    }
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 12 * kMiB);
    // The fourth does not fit beside them, by either road to a whole picture.
    EXPECT_TRUE(ImageDecoder::decode(path).picture.isNull());
    EXPECT_TRUE(ImageDecoder::decodeFullPicture(path, 1).isNull());
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 12 * kMiB);
    // A smaller one still does.
    const QString small = write(QStringLiteral("declares-300.jpg"), jpegDeclaring(300, 200));
    EXPECT_EQ(ImageDecoder::decode(small).picture.size(), QSize(300, 200));

    // Once one goes, the fourth fits; a picture turned upright keeps its place in the budget.
    held.erase(held.begin());
    const QImage fourth = ImageDecoder::decodeFullPicture(path, 1);
    ASSERT_EQ(fourth.size(), QSize(1024, 1024));
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 12 * kMiB);
    QImage turned = ImageDecoder::turnUpright(fourth, 6);
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 16 * kMiB);
    held.clear();
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 8 * kMiB);
}

// Four small files that declare 16000 × 16000 each, as on one command line: with two such pictures
// held, the next is refused from its header, at once and without allocating its gigabyte.
TEST_F(PictureBudget, LargeDeclaredPicturesAreRefusedOnceTwoAreHeld)
{
    // The budget of a machine whose memory is not known (on a larger machine, more fit).
    PictureSizeLimit::setProcessBytesOverride(PictureSizeLimit::kProcessBytes);
    const QString path = write(QStringLiteral("declares-16000.jpg"), jpegDeclaring(16000, 16000));
    ASSERT_LT(QFileInfo(path).size(), 2048);
    // Two held as decoding them would hold them (without spending two gigabytes on a test).
    PictureSizeLimit::Reservation first = PictureSizeLimit::reserve(16000, 16000);
    PictureSizeLimit::Reservation second = PictureSizeLimit::reserve(16000, 16000);
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(ImageDecoder::decode(path).picture.isNull());
        EXPECT_TRUE(ImageDecoder::decodeFullPicture(path, 1).isNull());
        EXPECT_LT(clock.elapsed(), 2000 * testenv::timeScale());
    }
    EXPECT_FALSE(PictureSizeLimit::reserve(16000, 16000).isValid());
    // A picture of ordinary size still fits beside them.
    const QString small = write(QStringLiteral("declares-300.jpg"), jpegDeclaring(300, 200));
    EXPECT_EQ(ImageDecoder::decode(small).picture.size(), QSize(300, 200));
}

// Decodes on several threads at once never reserve more than the budget between them.
TEST_F(PictureBudget, ConcurrentReservationsStayWithinTheBudget)
{
    PictureSizeLimit::setProcessBytesOverride(64 * kMiB);
    std::atomic<qint64> most{0};
    platform::WorkerPool::forEach(8, 8, [&most](int) {
        for (int i = 0; i < 2000; ++i) {
            PictureSizeLimit::Reservation r = PictureSizeLimit::reserve(1024, 1024);
            qint64 now = PictureSizeLimit::heldBytes();
            qint64 seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
        }
    });
    // Each asks room for its working copy too: at most 60 MiB held leaves 8 MiB for the last.
    EXPECT_LE(most.load(), 60 * kMiB);
    EXPECT_GT(most.load(), 0);
}

} // namespace
