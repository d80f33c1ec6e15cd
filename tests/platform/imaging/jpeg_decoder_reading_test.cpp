// How the JPEG decoder meets a file that changes under it and a library that fails at its very
// first call: a failure to read or decode, never a crash.
#include "platform/imaging/JpegDecoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

using platform::JpegDecoder;

// libjpeg takes its first memory through this function; while failSmallAllocations is set, this
// definition (which the library's own calls reach, the function being exported) reports no memory.
static std::atomic<bool> failSmallAllocations{false};

extern "C" void* jpeg_get_small(j_common_ptr info, size_t bytes)
{
    if (failSmallAllocations.load()) return nullptr;
    using Real = void* (*)(j_common_ptr, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "jpeg_get_small"));
    return real ? real(info, bytes) : std::malloc(bytes);
}

namespace {

// Noise compresses badly, so that the file is large and takes libjpeg a while to read.
QString writeNoiseJpeg(const QTemporaryDir& dir, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::uint32_t state = 99;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = qRgb(state >> 24, (state >> 16) & 0xff, (state >> 8) & 0xff);
        }
    }
    const QString path = dir.filePath(QStringLiteral("noise.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(98);
    return writer.write(picture) ? path : QString();
}

// True while this process holds a descriptor of path.
bool isOpenHere(const QByteArray& path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, static_cast<int>(n)) == path) return true;
    }
    return false;
}

TEST(JpegDecoderReadingDeathTest, AFileThatShrinksWhileReadIsNoCrash)
{
    QTemporaryDir dir;
    const QString path = writeNoiseJpeg(dir, 3000, 2000);
    ASSERT_FALSE(path.isEmpty());
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In a child process: as soon as the decoder has the file open, the file is cut to a few bytes.
    EXPECT_EXIT(
        {
            const QByteArray name = QFile::encodeName(path);
            std::atomic<bool> done{false};
            std::thread cutter([&] {
                while (!done.load()) {
                    if (isOpenHere(name)) {
                        ::truncate(name.constData(), 4096);
                        return;
                    }
                }
            });
            QImage picture;
            const JpegDecoder::Outcome outcome = JpegDecoder::decode(path, &picture);
            done = true;
            cutter.join();
            const bool clean = outcome == JpegDecoder::Outcome::Failed ? picture.isNull() : !picture.isNull();
            std::_Exit(clean ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JpegDecoderReadingDeathTest, NoMemoryForTheDecompressorIsAFailure)
{
    QTemporaryDir dir;
    const QString path = writeNoiseJpeg(dir, 64, 48);
    ASSERT_FALSE(path.isEmpty());
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            failSmallAllocations = true;
            QImage picture;
            const JpegDecoder::Outcome outcome = JpegDecoder::decode(path, &picture);
            failSmallAllocations = false;
            std::_Exit(outcome == JpegDecoder::Outcome::Failed && picture.isNull() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Without the failure the same file decodes.
    QImage picture;
    EXPECT_EQ(JpegDecoder::decode(path, &picture), JpegDecoder::Outcome::Decoded);
    EXPECT_EQ(picture.size(), QSize(64, 48));
}

} // namespace
