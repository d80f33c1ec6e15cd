#include "platform/imaging/JpegDecoder.h"
#include "platform/base/WorkerPool.h"
#include "support/PoolBlocker.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using platform::JpegDecoder;

namespace {

// Large enough (about 12 MB decoded) for the decoder's own memory and its page-faulting helper.
constexpr int kLargeWidth = 2000;
constexpr int kLargeHeight = 1500;

QImage scene(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x / 37 + y / 23) % 2) ? 220 : 30);
    }
    return picture;
}

QString writeJpeg(const QTemporaryDir& dir, const QString& name, const QImage& picture)
{
    const QString path = dir.filePath(name);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(picture) ? path : QString();
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return largest;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

// A large picture decodes to what Qt's reader (the same libjpeg) gives, as an ordinary opaque
// QImage.
TEST(JpegDecoderTest, LargePictureMatchesQtsReader)
{
    QTemporaryDir dir;
    const QString path = writeJpeg(dir, QStringLiteral("large.jpg"), scene(kLargeWidth, kLargeHeight));
    ASSERT_FALSE(path.isEmpty());
    QImage picture;
    ASSERT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
    ASSERT_EQ(picture.size(), QSize(kLargeWidth, kLargeHeight));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    const QImage qt = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(qt.size(), picture.size());
    EXPECT_LE(largestChannelDifference(picture, qt), 1);
}

// The pages of a large picture are faulted in by a job of the worker pool beside the decoder; with
// every worker busy that job never runs and the decoder does without it, with the same picture.
TEST(JpegDecoderTest, LargePictureDecodesTheSameWithEveryWorkerBusy)
{
    using platform::WorkerPool;
    QTemporaryDir dir;
    const QString path = writeJpeg(dir, QStringLiteral("large.jpg"), scene(kLargeWidth, kLargeHeight));
    ASSERT_FALSE(path.isEmpty());
    QImage free;
    ASSERT_EQ(JpegDecoder::decode(path, &free), JpegDecoder::Outcome::Decoded);
    testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
    QImage busy;
    ASSERT_EQ(JpegDecoder::decode(path, &busy), JpegDecoder::Outcome::Decoded);
    EXPECT_EQ(busy, free);
}

// The large picture behaves as any QImage: copies are independent once written to, and it can be
// converted and kept after every other copy is gone.
TEST(JpegDecoderTest, LargePictureCopiesAreIndependent)
{
    QTemporaryDir dir;
    const QString path = writeJpeg(dir, QStringLiteral("large.jpg"), scene(kLargeWidth, kLargeHeight));
    ASSERT_FALSE(path.isEmpty());
    QImage picture;
    ASSERT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
    const QRgb corner = picture.pixel(0, 0);

    QImage copy = picture;
    copy.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(picture.pixel(0, 0), corner);
    EXPECT_EQ(copy.pixel(0, 0), qRgb(1, 2, 3));

    QImage converted = picture;
    converted.convertTo(QImage::Format_ARGB32);
    picture = QImage();
    copy = QImage();
    EXPECT_EQ(converted.format(), QImage::Format_ARGB32);
    EXPECT_EQ(converted.pixel(0, 0), corner);
    EXPECT_EQ(qAlpha(converted.pixel(kLargeWidth - 1, kLargeHeight - 1)), 255);
}

// The memory of a large picture goes back when its last copy goes: decoding many in a row does
// not make the process grow by a picture each time.
TEST(JpegDecoderTest, LargePicturesGiveTheirMemoryBack)
{
    QTemporaryDir dir;
    const QString path = writeJpeg(dir, QStringLiteral("large.jpg"), scene(kLargeWidth, kLargeHeight));
    ASSERT_FALSE(path.isEmpty());
    QImage picture;
    ASSERT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
    picture = QImage();
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
        picture = QImage();
    }
    const long pictureKilobytes = static_cast<long>(kLargeWidth) * kLargeHeight * 4 / 1024;
    EXPECT_LT(residentKilobytes() - before, 3 * pictureKilobytes);
}

// A large file cut short gives the rows libjpeg could decode, as Qt's reader does, and grey below.
TEST(JpegDecoderTest, TruncatedLargePictureKeepsWhatWasDecoded)
{
    QTemporaryDir dir;
    const QString whole = writeJpeg(dir, QStringLiteral("whole.jpg"), scene(kLargeWidth, kLargeHeight));
    ASSERT_FALSE(whole.isEmpty());
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    QFile cut(path);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(bytes.left(bytes.size() / 2)), bytes.size() / 2);
    cut.close();

    QImage picture;
    ASSERT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
    ASSERT_EQ(picture.size(), QSize(kLargeWidth, kLargeHeight));
    QImageReader reader(path);
    const QImage qt = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(qt.size(), picture.size());
    EXPECT_LE(largestChannelDifference(picture, qt), 1);
    EXPECT_NE(picture.pixel(kLargeWidth / 2, 10), qRgb(128, 128, 128));
    EXPECT_EQ(picture.pixel(kLargeWidth / 2, kLargeHeight - 1), qRgb(128, 128, 128));
}
