#include "platform/imaging/PngWriter.h"
#include "support/TestEnvironment.h"
#include "tests/platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        EXPECT_FALSE(PngWriter::write(noisePicture(300, 300), target, &error));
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
    EXPECT_FALSE(PngWriter::write(gradientPicture(), target + QStringLiteral("/inside.png"), &error));
    EXPECT_FALSE(error.isEmpty());

    EXPECT_EQ(readAll(target), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("existing.png")});
}

} // namespace
