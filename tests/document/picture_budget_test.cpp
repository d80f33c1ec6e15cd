// Pictures held by the documents of the process count against one budget: with several large
// pictures open, the next import is refused with the import's log line for an unreadable file, and
// once a document lets its picture go the same file imports. Every file is made by the test.
#include "document/ImageDocument.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/DeclaredSizeJpeg.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::PictureSizeLimit;

constexpr qint64 kMiB = 1LL << 20;

class PictureBudgetImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::recorded().clear();
        // Each 1024 × 1024 picture holds 4 MiB and asks 8 MiB while it is decoded: three fit in 16 MiB.
        PictureSizeLimit::setProcessBytesOverride(16 * kMiB);
    }
    void TearDown() override { PictureSizeLimit::setProcessBytesOverride(-1); }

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

TEST_F(PictureBudgetImport, TheNextLargePictureIsRefusedUntilAnotherGoes)
{
    std::vector<std::unique_ptr<ImageDocument>> open;
    std::vector<QString> files;
    for (int i = 0; i < 4; ++i) files.push_back(write(QStringLiteral("large-%1.jpg").arg(i), jpegDeclaring(1024, 1024)));
    // As on one command line: each file into a document of its own, all held at once.
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<ImageDocument>());
        ASSERT_TRUE(open.back()->import(files[i])) << i;
        EXPECT_EQ(open.back()->wholePicture().size(), QSize(1024, 1024));
    }
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());

    auto fourth = std::make_unique<ImageDocument>();
    EXPECT_FALSE(fourth->import(files[3]));
    EXPECT_TRUE(fourth->wholePicture().isNull());
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    EXPECT_EQ(testenv::recorded().logLines.first(),
              QStringLiteral("(Warning) For some unknown reason Pikselora cannot read this JPEG file (large-3.jpg)."));

    // A document that forgets its picture gives its share back, and so does one that closes.
    open[0]->clearPicture();
    EXPECT_TRUE(fourth->import(files[3]));
    EXPECT_EQ(fourth->wholePicture().size(), QSize(1024, 1024));
    auto fifth = std::make_unique<ImageDocument>();
    EXPECT_FALSE(fifth->import(files[0]));
    open[1].reset();
    EXPECT_TRUE(fifth->import(files[0]));

    // A turned picture keeps its place in the budget: the next is still refused.
    fourth->turn(ImageDocument::Turn::RotateRight);
    EXPECT_EQ(fourth->wholePicture().size(), QSize(1024, 1024));
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 12 * kMiB);
    auto sixth = std::make_unique<ImageDocument>();
    EXPECT_FALSE(sixth->import(files[1]));

    open.clear();
    fourth.reset();
    fifth.reset();
    EXPECT_EQ(PictureSizeLimit::heldBytes(), 0);
}

// A picture opened reduced whose whole decode the budget refused, because other pictures took the
// memory meanwhile: its whole picture is asked for again each time it is needed, and arrives once
// they have gone.
TEST_F(PictureBudgetImport, ARefusedWholePictureIsAskedForAgainWhenNeeded)
{
    // 3072 × 1536 asks 36 MiB while it is decoded: the reduced first look for 256 × 256 fits the
    // 40 MiB budget, and keeps less than a MiB of it.
    PictureSizeLimit::setProcessBytesOverride(40 * kMiB);
    const QString file = write(QStringLiteral("refused.jpg"), jpegDeclaring(3072, 1536));
    ImageDocument document;
    ImageDocument::holdWholeDecodes(true);
    ASSERT_TRUE(document.import(file, QSize(256, 256)));
    // Another picture takes its 8 MiB before the whole decode begins: the whole decode is refused.
    PictureSizeLimit::Reservation other = PictureSizeLimit::reserve(1024, 1024);
    ASSERT_TRUE(other.isValid());
    ImageDocument::holdWholeDecodes(false);
    EXPECT_TRUE(document.hasPicture());
    EXPECT_EQ(document.pictureSize(), QSize(3072, 1536));
    EXPECT_TRUE(document.wholePicture().isNull());
    EXPECT_TRUE(document.wholePictureMissing());
    // Turning needs the whole picture: without it nothing turns.
    document.turn(ImageDocument::Turn::RotateRight);
    EXPECT_TRUE(document.wholePictureMissing());
    EXPECT_EQ(document.pictureSize(), QSize(3072, 1536));

    // The other picture goes: the next command that needs the whole picture gets it, and the
    // views hear of its arrival.
    QSignalSpy arrived(&document, &ImageDocument::wholePictureArrived);
    other.release();
    EXPECT_EQ(document.wholePicture().size(), QSize(3072, 1536));
    EXPECT_FALSE(document.wholePictureMissing());
    EXPECT_EQ(document.displayPicture().size(), QSize(3072, 1536));
    EXPECT_TRUE(arrived.count() == 1 || arrived.wait(10000));
    document.turn(ImageDocument::Turn::RotateRight);
    EXPECT_EQ(document.wholePicture().size(), QSize(1536, 3072));
}

} // namespace
