// A quit does not wait for a decode: while the worker pool shuts down, every decoder stops at its
// next row or strip (libjpeg's loop, libtiff's strips through the reduced reader, our PNG reader's
// rows, Qt's readers through devices that then fail their reads, GraphicsMagick's read through its
// progress monitor) and gives no picture.
#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "platform/imaging/ReducedTiffReader.h"
#include "platform/imaging/StoppableFile.h"
#include "platform/imaging/UnmappedFile.h"
#include "support/SampleTiff.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

using platform::ImageDecoder;
using platform::JobStop;
using platform::WorkerPool;

namespace {

// A picture with varied pixels, so that every format stores it in many rows of data.
QImage noisyPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = qRgb(int(seed >> 24), (x * 255) / width, (y * 255) / height);
        }
    }
    return picture;
}

struct DecodeCase {
    const char* name;
    const char* suffix;
    const char* format;
    std::function<QImage(const QString&)> decode;
};

// Runs decode on a worker that starts it only once shutdown() has asked running jobs to stop; the
// shutdown waits for it, so the decoder meets the request at its first row or strip.
QImage decodeDuringShutdown(const std::function<QImage()>& decode)
{
    std::promise<void> started;
    auto job = WorkerPool::run(
        [&started, decode] {
            started.set_value();
            while (!JobStop::requested()) std::this_thread::yield();
            return decode();
        },
        WorkerPool::Priority::Background);
    started.get_future().wait();
    WorkerPool::shutdown();
    EXPECT_TRUE(job.isFinished());
    return job.result();
}

class DecodeStopTest : public ::testing::Test {
protected:
    void TearDown() override { JobStop::setRequested(false); }
};

TEST_F(DecodeStopTest, EachDecoderStopsWhenThePoolShutsDown)
{
    QTemporaryDir dir;
    const QImage picture = noisyPicture(600, 400);
    const DecodeCase cases[] = {
        {"libjpeg", "jpg", "JPEG", [](const QString& path) { return ImageDecoder::decodeFullPicture(path, 1); }},
        {"Qt's TIFF reader", "tif", "TIFF", [](const QString& path) { return ImageDecoder::decodeFullPicture(path, 1); }},
        {"reduced TIFF reader", "tif", "TIFF", [](const QString& path) { return platform::ReducedTiffReader::read(path, 2); }},
        {"PNG reader", "png", "PNG", [](const QString& path) { return ImageDecoder::decode(path).picture; }},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.suffix));
        ASSERT_TRUE(picture.save(path, c.format));
        // Without the request the same decode gives the picture.
        const QImage whole = c.decode(path);
        ASSERT_FALSE(whole.isNull());

        const QImage stopped = decodeDuringShutdown([&c, path] { return c.decode(path); });
        EXPECT_TRUE(stopped.isNull());
        // The request ends with the shutdown: later decodes read whole pictures again.
        EXPECT_FALSE(JobStop::requested());
        EXPECT_FALSE(c.decode(path).isNull());
    }
}

// GraphicsMagick, which reads the TIFF layouts Qt misreads (16-bit samples in planes of their own),
// stops its read at its next rows too when the stop is requested, and gives no picture; without
// the request the same read gives the whole picture.
TEST_F(DecodeStopTest, GraphicsMagicksReadStopsAtTheRequest)
{
    QTemporaryDir dir;
    sampletiff::Layout layout;
    layout.width = 900;
    layout.height = 600;
    layout.bits = 16;
    layout.planar = PLANARCONFIG_SEPARATE;
    const QString path = dir.filePath(QStringLiteral("planar16.tif"));
    ASSERT_TRUE(sampletiff::write(path, layout));
    const platform::MagickFunctions& magick = platform::MagickModule::functions();
    int orientation = 0;
    ASSERT_EQ(magick.readTiff(path, platform::PictureSizeLimit::kMaxPixels, &orientation).size(), QSize(900, 600));

    JobStop::setRequested(true);
    EXPECT_TRUE(magick.readTiff(path, platform::PictureSizeLimit::kMaxPixels, &orientation).isNull());
    EXPECT_TRUE(ImageDecoder::decode(path).picture.isNull());
    JobStop::setRequested(false);
    EXPECT_EQ(ImageDecoder::decodeFullPicture(path, 1).size(), QSize(900, 600));
}

// The devices Qt's readers read through read as ended while the stop is requested (the end of the
// file, not an error: libtiff mishandles a read's -1), so that a plug-in stops at the strip or row
// it is at; afterwards they read again.
TEST_F(DecodeStopTest, TheReadersDevicesReadAsEndedWhileTheStopIsRequested)
{
    QTemporaryDir dir;
    const QImage picture = noisyPicture(300, 200);
    for (const char* format : {"TIFF", "BMP"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(picture.save(path, format));
        std::unique_ptr<QIODevice> device;
        if (QByteArray(format) == "TIFF") device = std::make_unique<platform::UnmappedFile>(path);
        else device = std::make_unique<platform::StoppableFile>(path);
        ASSERT_TRUE(device->open(QIODevice::ReadOnly));
        char bytes[16];
        JobStop::setRequested(true);
        EXPECT_EQ(device->read(bytes, sizeof bytes), 0);
        QImage stopped;
        EXPECT_FALSE(QImageReader(device.get(), format).read(&stopped));
        JobStop::setRequested(false);
        ASSERT_TRUE(device->seek(0));
        QImage read;
        EXPECT_TRUE(QImageReader(device.get(), format).read(&read));
        EXPECT_EQ(read.size(), picture.size());
    }
    // A picture Qt's plug-in decodes whole (here a BMP) is read again once the stop has ended.
    const QString bmp = dir.filePath(QStringLiteral("picture.bmp"));
    EXPECT_FALSE(ImageDecoder::decode(bmp).picture.isNull());
}

// The file a TIFF is read through, asking for the stop once the reader reads from its second
// quarter, that is in the middle of the strips (the header comes before them, the directory after).
class StopHalfwayFile : public platform::UnmappedFile {
public:
    using platform::UnmappedFile::UnmappedFile;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (pos() > size() / 4 && pos() < size() / 2) JobStop::setRequested(true);
        return platform::UnmappedFile::readData(data, maxSize);
    }
};

// A stop that comes while Qt's TIFF reader is in the middle of its strips ends the read with no
// picture and no write outside libtiff's buffers (the AddressSanitizer build checks the latter:
// a failed read once made libtiff clear its strip buffer from one byte before its start).
TEST_F(DecodeStopTest, AStopInTheMiddleOfQtsTiffReadEndsItCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strips.tif"));
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE(compression);
        sampletiff::Layout layout;
        layout.width = 400;
        layout.height = 300;
        layout.compression = compression;
        layout.rowsPerStrip = 4;
        ASSERT_TRUE(sampletiff::write(path, layout));
        StopHalfwayFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QImage picture;
        EXPECT_FALSE(QImageReader(&file, "tiff").read(&picture));
        EXPECT_TRUE(JobStop::requested());
        JobStop::setRequested(false);
    }
}

} // namespace
