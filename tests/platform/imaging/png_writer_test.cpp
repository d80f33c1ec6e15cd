#include "platform/imaging/PngWriter.h"
#include "support/TestEnvironment.h"
#include "tests/platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using platform::PngWriter;
using namespace writetest;

namespace {

TEST(PngWriter, PixelsAndAlphaRoundTrip)
{
    QTemporaryDir dir;
    for (const QImage& picture : {gradientPicture(), translucentPicture()}) {
        const QString path = dir.filePath(QStringLiteral("out.png"));
        ASSERT_TRUE(PngWriter::write(picture, path));
        const QImage back(path);
        EXPECT_EQ(back.format() == QImage::Format_ARGB32, picture.hasAlphaChannel());
        EXPECT_EQ(maxChannelError(back.convertToFormat(QImage::Format_ARGB32), picture), 0);
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("out.png")});
}

TEST(PngWriter, AFailureLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("existing.png"));
    const QByteArray original("the old file, which must survive");
    ASSERT_TRUE(writeAll(target, original));

    {
        FileSizeLimit limit(8192);
        QString error;
        EXPECT_FALSE(PngWriter::write(noisePicture(300, 300), target, PngWriter::Resolution::Picture, &error));
        EXPECT_FALSE(error.isEmpty()) << "a failure says what failed";
    }
    // The end of the file is written last.
    const QString probe = dir.filePath(QStringLiteral("probe.png"));
    ASSERT_TRUE(PngWriter::write(gradientPicture(200, 100), probe));
    const qint64 fullSize = QFileInfo(probe).size();
    ASSERT_TRUE(QFile::remove(probe));
    {
        FileSizeLimit limit(static_cast<rlim_t>(fullSize - 1));
        EXPECT_FALSE(PngWriter::write(gradientPicture(200, 100), target));
    }
    EXPECT_FALSE(PngWriter::write(QImage(), target));
    QString error;
    EXPECT_FALSE(PngWriter::write(gradientPicture(), target + QStringLiteral("/inside.png"), PngWriter::Resolution::Picture, &error));
    EXPECT_FALSE(error.isEmpty());

    EXPECT_EQ(readAll(target), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("existing.png")});
}

// The pHYs chunks of a PNG file (the chunk that holds its resolution).
int resolutionChunks(const QByteArray& png)
{
    int count = 0;
    for (int at = 8; at + 12 <= png.size();) {
        const auto* b = reinterpret_cast<const uchar*>(png.constData() + at);
        const int length = static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        if (png.mid(at + 4, 4) == "pHYs") ++count;
        at += 12 + length;
    }
    return count;
}

struct ResolutionCase {
    const char* name;
    int dotsPerMeter;  // the picture's own; 0 leaves the framework's default
    PngWriter::Resolution resolution;
    int chunks;
};

class PngResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(PngResolution, IsWrittenOnlyWhenAskedFor)
{
    const ResolutionCase& c = GetParam();
    QImage picture = translucentPicture();
    if (c.dotsPerMeter > 0) {
        picture.setDotsPerMeterX(c.dotsPerMeter);
        picture.setDotsPerMeterY(c.dotsPerMeter);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.png"));
    ASSERT_TRUE(PngWriter::write(picture, path, c.resolution));
    EXPECT_EQ(resolutionChunks(readAll(path)), c.chunks);
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(maxChannelError(back.convertToFormat(QImage::Format_ARGB32), picture), 0);
    if (c.chunks == 1) {
        EXPECT_EQ(back.dotsPerMeterX(), picture.dotsPerMeterX());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngResolution,
    ::testing::Values(ResolutionCase{"PictureAt600ppi", 23622, PngWriter::Resolution::Picture, 1},
                      ResolutionCase{"NoneFromA600ppiPicture", 23622, PngWriter::Resolution::None, 0},
                      ResolutionCase{"NoneFromAScreenPicture", 0, PngWriter::Resolution::None, 0},
                      ResolutionCase{"NoneFromA25ppiPicture", 1000, PngWriter::Resolution::None, 0}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

} // namespace
