#include "platform/base/Exceptions.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/Sharpen.h"
#include "support/PoolBlocker.h"

#include <QImage>

#include <Magick++.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::Sharpen;

namespace {

// A soft vertical edge from dark grey to light grey over a few pixels.
QImage softEdge(QImage::Format format)
{
    QImage picture(40, 10, format);
    for (int x = 0; x < picture.width(); ++x) {
        const int level = x < 17 ? 60 : x > 22 ? 190 : 60 + (x - 17) * 26;
        for (int y = 0; y < picture.height(); ++y) picture.setPixel(x, y, qRgba(level, level, level, 255));
    }
    return picture;
}

// A picture of noise, so that every pixel's neighbours matter.
QImage noise(QImage::Format format, int width, int height)
{
    QImage picture(width, height, format);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, qRgba(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF, 128 + (state & 0x7F)));
        }
    }
    return picture;
}

} // namespace

// Sharpening in bands at once gives the very pixels of sharpening the picture in one piece.
TEST(SharpenTest, BandsGiveTheOnePieceResult)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage source = noise(format, 173, 411);
        for (const double sigma : {1.0, 3.0}) {
            const QImage whole = Sharpen::sharpenInBands(source, 0, sigma, 1);
            for (const int bands : {2, 3, 4}) {
                const QImage banded = Sharpen::sharpenInBands(source, 0, sigma, bands);
                ASSERT_EQ(banded.format(), whole.format());
                EXPECT_TRUE(banded == whole) << "format " << format << ", sigma " << sigma << ", " << bands << " bands";
            }
            EXPECT_TRUE(Sharpen::sharpen(source, 0, sigma) == whole);
        }
    }
}

// The bands are shared out over the worker pool and the calling thread: with every worker busy the
// caller sharpens them all, and sharpens started from every worker at once (each spreading its own
// bands over the same pool) all finish, each with the one-piece result.
TEST(SharpenTest, BandsFinishWithEveryWorkerBusyAndFromEveryWorkerAtOnce)
{
    using platform::WorkerPool;
    const QImage source = noise(QImage::Format_RGB32, 211, 389);
    const QImage whole = Sharpen::sharpenInBands(source, 0, 1.0, 1);
    {
        testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
        EXPECT_TRUE(Sharpen::sharpenInBands(source, 0, 1.0, 4) == whole);
    }
    std::vector<WorkerPool::Job<QImage>> jobs;
    for (int i = 0; i < WorkerPool::threadCount() * 2; ++i)
        jobs.push_back(WorkerPool::run([&source] { return Sharpen::sharpenInBands(source, 0, 1.0, 4); }));
    for (const auto& job : jobs) EXPECT_TRUE(job.result() == whole);
}

// Sharpening steepens the edge: the dark side gets darker and the light side lighter next to it,
// while flat areas far from it keep their level.
TEST(SharpenTest, SteepensEdgesAndKeepsFlatAreas)
{
    const QImage source = softEdge(QImage::Format_RGB32);
    const QImage sharp = Sharpen::sharpen(source, 0, 1);
    ASSERT_EQ(sharp.size(), source.size());
    EXPECT_EQ(sharp.format(), QImage::Format_RGB32);
    EXPECT_LT(qGray(sharp.pixel(17, 5)), qGray(source.pixel(17, 5)));
    EXPECT_GT(qGray(sharp.pixel(22, 5)), qGray(source.pixel(22, 5)));
    EXPECT_NEAR(qGray(sharp.pixel(3, 5)), 60, 1);
    EXPECT_NEAR(qGray(sharp.pixel(36, 5)), 190, 1);
}

TEST(SharpenTest, KeepsAlphaAndFormat)
{
    QImage source = softEdge(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) source.setPixel(0, y, qRgba(0, 0, 0, 0));
    const QImage sharp = Sharpen::sharpen(source, 0, 1);
    EXPECT_EQ(sharp.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(sharp.pixel(0, 5)), 0);
    EXPECT_EQ(qAlpha(sharp.pixel(30, 5)), 255);
}

TEST(SharpenTest, EmptyPictureComesBackUnchanged)
{
    EXPECT_TRUE(Sharpen::sharpen(QImage(), 0, 1).isNull());
    const QImage empty(0, 5, QImage::Format_RGB32);
    EXPECT_EQ(Sharpen::sharpen(empty, 0, 1).size(), empty.size());
}

// GraphicsMagick would never return for a sigma of 0; such values are a library error instead.
TEST(SharpenTest, OutOfRangeValuesAreAGraphicsMagickError)
{
    const QImage source = softEdge(QImage::Format_RGB32);
    EXPECT_THROW(Sharpen::sharpen(source, 0, 0), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(source, -1, 1), platform::GMErrorException);
    EXPECT_THROW(Sharpen::sharpen(source, 0, 1e9), platform::GMErrorException);
}

// Sharpens running at once on several threads, those that reach GraphicsMagick (a picture smaller
// than the kernel, which it refuses) holding it to one thread; when the last one ends, the limit the
// first one found is back.
TEST(SharpenTest, OverlappingSharpensGiveBackGraphicsMagicksThreadLimit)
{
    const QImage picture = noise(QImage::Format_ARGB32, 300, 200);
    const QImage tooLow = noise(QImage::Format_ARGB32, 300, 5);
    const QImage expected = Sharpen::sharpen(picture, 0.0, 1.0);
    platform::MagickModule::functions(); // initialises the library
    const auto before = MagickLib::GetMagickResourceLimit(MagickLib::ThreadsResource);
    std::vector<std::thread> threads;
    std::atomic<int> same{0};
    std::atomic<int> refused{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round) {
                if (Sharpen::sharpen(picture, 0.0, 1.0) == expected) ++same;
                try {
                    Sharpen::sharpen(tooLow, 0.0, 1.0);
                } catch (const platform::GMErrorException&) {
                    ++refused;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(same.load(), 18);
    EXPECT_EQ(refused.load(), 18);
    EXPECT_EQ(MagickLib::GetMagickResourceLimit(MagickLib::ThreadsResource), before);
}
