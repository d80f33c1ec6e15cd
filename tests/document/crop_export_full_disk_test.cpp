// A full disk under every crop writer (PNG, JPEG, TIFF, grey TIFF, and the image writer in each type
// it writes): the write fails at once, the error names the system's reason ("No space left on
// device"), the old file stays as it was and nothing is left beside it. Once through the
// SafeFileWriter's room-for-N-bytes seam, which also counts how far an encoder went on after its
// first failed write; once on a real small file system (tmpfs in a mount namespace of its own) where
// this machine lets the test make one.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "platform/base/SafeFileWriter.h"
#include "platform/imaging/PropertyDictionary.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using platform::SafeFileWriter;
using namespace writetest;

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

QString noSpace()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

struct Road {
    const char* name;
    CropExport::Format format;
    const char* type;  // the source's type identifier
    const char* suffix;
    // Whether the encoder's bytes go to the file as they are made. GraphicsMagick makes a whole GIF
    // in memory before the first byte is written.
    bool streamed;
};

const Road kRoads[] = {
    {"png", CropExport::Format::Png, "public.png", "png", true},
    {"jpeg", CropExport::Format::Jpeg, "public.jpeg", "jpg", true},
    {"tiff", CropExport::Format::Tiff, "public.tiff", "tif", true},
    {"grey-tiff", CropExport::Format::GreyTiff, "public.jpeg", "tif", true},
    {"source-type-jpeg", CropExport::Format::SourceType, "public.jpeg", "jpg", true},
    {"source-type-png", CropExport::Format::SourceType, "public.png", "png", true},
    {"source-type-tiff", CropExport::Format::SourceType, "public.tiff", "tif", true},
    {"source-type-gif", CropExport::Format::SourceType, "com.compuserve.gif", "gif", false},
};

// A small Exif block, so that the image writer also writes metadata back into its file.
QByteArray exifBlock()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Pikselora test camera";
    exif["Exif.Image.Model"] = "Full disk";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:01:02 03:04:05";
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
}

void hold(ImageDocument& document, const QImage& picture, const Road& road)
{
    document.setPicture(picture);
    SourceFacts facts;
    facts.typeIdentifier = QLatin1String(road.type);
    facts.tiff = facts.typeIdentifier == QLatin1String("public.tiff");
    facts.jpeg = facts.typeIdentifier == QLatin1String("public.jpeg");
    facts.png = facts.typeIdentifier == QLatin1String("public.png");
    facts.colorModel = QStringLiteral("RGB");
    auto properties = std::make_shared<platform::PropertyDictionary>();
    properties->exifBlock = exifBlock();
    facts.imageProperties = properties;
    document.setFacts(facts);
}

// While alive, every temporary file of a safe write has room for `bytes` bytes only.
class DiskSpace {
public:
    explicit DiskSpace(qint64 bytes) { SafeFileWriter::setSpaceForTesting(bytes); }
    ~DiskSpace() { SafeFileWriter::setSpaceForTesting(-1); }
    DiskSpace(const DiskSpace&) = delete;
    DiskSpace& operator=(const DiskSpace&) = delete;
};

class FullDisk : public ExistingTargetTest {
protected:
    FullDisk() : ExistingTargetTest("old.file") {}
};

// Noise compresses badly: every writer would write megabytes of it. With room for 64 KiB, each one
// fails with the full disk's reason and stops at once: what it hands over after its first failed
// write is at most one buffer, never the rest of the picture.
TEST_F(FullDisk, EveryWriterStopsAtOnceAndSaysWhy)
{
    const QImage picture = noisePicture(1400, 1000);
    const qint64 kRoom = 64 * 1024;
    const qint64 kOneBuffer = 512 * 1024;
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        ImageDocument document;
        hold(document, picture, road);
        const QImage crop = CropExport::cropPicture(document.wholePicture(), QRectF(0, 0, 1400, 1000));
        ASSERT_FALSE(crop.isNull());

        // Without the limit the file is far larger than the room and the slack together.
        const QString probe = dir.filePath(QStringLiteral("probe.") + QLatin1String(road.suffix));
        const CropExport::Result whole = CropExport::write(document, crop, road.format, 300.0, probe);
        ASSERT_TRUE(whole.written) << s(whole.error);
        ASSERT_GT(QFileInfo(probe).size(), 2 * (kRoom + kOneBuffer));
        ASSERT_TRUE(QFile::remove(probe));

        CropExport::Result result;
        qint64 offered = 0;
        {
            DiskSpace space(kRoom);
            result = CropExport::write(document, crop, road.format, 300.0, target);
            offered = SafeFileWriter::bytesOfferedForTesting();
        }
        EXPECT_FALSE(result.written);
        EXPECT_TRUE(result.error.contains(noSpace())) << s(result.error);
        EXPECT_TRUE(result.error.contains(QFileInfo(target).fileName())) << s(result.error);
        if (road.streamed) {
            EXPECT_LT(offered, kRoom + kOneBuffer) << "the encoder went on after its write failed";
        }
        expectTargetUntouched();
    }
}

// The image writer puts the metadata back after the picture is encoded: when only that last write
// finds the disk full, its reason is given too.
TEST_F(FullDisk, TheImageWritersMetadataWriteSaysWhy)
{
    for (const Road& road : kRoads) {
        if (road.format != CropExport::Format::SourceType || QLatin1String(road.type) == QLatin1String("com.compuserve.gif"))
            continue;
        SCOPED_TRACE(road.name);
        ImageDocument document;
        hold(document, gradientPicture(60, 40), road);
        const QString probe = dir.filePath(QStringLiteral("probe.") + QLatin1String(road.suffix));
        ASSERT_TRUE(CropExport::exportCrop(document, QRectF(0, 0, 60, 40), road.format, 300.0, probe).written);
        const qint64 size = QFileInfo(probe).size();
        ASSERT_TRUE(QFile::remove(probe));

        CropExport::Result result;
        {
            DiskSpace space(size - 1);
            result = CropExport::exportCrop(document, QRectF(0, 0, 60, 40), road.format, 300.0, target);
        }
        EXPECT_FALSE(result.written);
        EXPECT_TRUE(result.error.contains(noSpace())) << s(result.error);
        expectTargetUntouched();
    }
}

const char kSmallDiskVariable[] = "PIKSELORA_SMALL_DISK";

// Runs on a real file system of 256 KiB: started by the test below, in a mount namespace of its
// own, never on its own (it is disabled, and skips without the file system).
TEST(DISABLED_SmallFileSystem, EveryWriterFailsWithTheFullDisksReason)
{
    const QString folder = qEnvironmentVariable(kSmallDiskVariable);
    if (folder.isEmpty()) GTEST_SKIP() << "started only by FullDiskOnARealFileSystem";
    const QString old = folder + QStringLiteral("/old.file");
    const QByteArray precious("the old file, which must survive");
    ASSERT_TRUE(writeAll(old, precious));
    const QImage picture = noisePicture(900, 700);
    for (const bool unnamed : {true, false}) {
        SafeFileWriter::setUnnamedTemporaryFilesAllowed(unnamed);
        for (const Road& road : kRoads) {
            SCOPED_TRACE(std::string(road.name) + (unnamed ? " unnamed" : " named"));
            ImageDocument document;
            hold(document, picture, road);
            const CropExport::Result result =
                CropExport::exportCrop(document, QRectF(0, 0, 900, 700), road.format, 300.0, old);
            EXPECT_FALSE(result.written);
            EXPECT_TRUE(result.error.contains(noSpace())) << s(result.error);
            EXPECT_EQ(readAll(old), precious);
            EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("old.file")});
        }
    }
    SafeFileWriter::setUnnamedTemporaryFilesAllowed(true);
}

// The test above on a tmpfs of 256 KiB, mounted in a mount namespace of this test's own (unshare),
// as root or, for anybody else, as root of a user namespace. Where neither is allowed the test is
// skipped and says so.
TEST(FullDiskOnARealFileSystem, EveryWriterFailsWithTheFullDisksReason)
{
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    QStringList arguments;
    if (::geteuid() != 0) arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    arguments << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
              << QStringLiteral("sh") << QStringLiteral("-c")
              << QStringLiteral("mount -t tmpfs -o size=256k pikselora-full \"$0\" || exit 77; echo mounted; "
                                "exec \"$1\" --gtest_also_run_disabled_tests "
                                "--gtest_filter=DISABLED_SmallFileSystem.EveryWriterFailsWithTheFullDisksReason")
              << mountPoint.path() << QCoreApplication::applicationFilePath();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kSmallDiskVariable), mountPoint.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), arguments);
    if (!child.waitForStarted(60000)) GTEST_SKIP() << "unshare cannot be started here";
    ASSERT_TRUE(child.waitForFinished(600000 * testenv::timeScale()));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!output.contains(QStringLiteral("mounted")))
        GTEST_SKIP() << "no small file system can be made here (needs root or user namespaces): " << s(output);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << s(output);
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << s(output);
    EXPECT_TRUE(QDir(mountPoint.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the file system stayed in the test's own namespace";
}

} // namespace
