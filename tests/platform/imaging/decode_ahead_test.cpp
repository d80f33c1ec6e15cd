#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/base/ApplicationStart.h"
#include "platform/base/WorkerPool.h"
#include "support/PoolBlocker.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using platform::DecodeAhead;
using platform::ImageDecoder;

namespace {

// A photograph-like JPEG of the given size: a gradient with a bright block in its top-left corner.
QString writeJpeg(const QString& path, int width, int height, QColor corner)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / width, y * 255 / height, 90);
    }
    for (int y = 0; y < height / 4; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width / 4; ++x) row[x] = corner.rgb();
    }
    EXPECT_TRUE(picture.save(path, "JPEG", 90));
    return path;
}

class DecodeAheadTest : public ::testing::Test {
protected:
    void TearDown() override { DecodeAhead::discard(); }
    QTemporaryDir dir;
};

TEST_F(DecodeAheadTest, TheSameDecodeIsHandedOverOnce)
{
    const QString file = writeJpeg(dir.filePath(QStringLiteral("a.jpg")), 320, 200, Qt::white);
    DecodeAhead::start(file, QSize(800, 600));
    const auto ahead = DecodeAhead::take(file, QSize(800, 600));
    ASSERT_TRUE(ahead.has_value());
    const platform::DecodedImage direct = ImageDecoder::decode(file, QSize(800, 600));
    EXPECT_EQ(ahead->picture, direct.picture);
    EXPECT_EQ(ahead->fullSize, direct.fullSize);
    EXPECT_EQ(ahead->colorModel, direct.colorModel);
    ASSERT_TRUE(ahead->imageProperties);
    // Handed over once: the next import decodes for itself.
    EXPECT_FALSE(DecodeAhead::take(file, QSize(800, 600)).has_value());
}

TEST_F(DecodeAheadTest, AnotherFileIsDecodedAfresh)
{
    const QString first = writeJpeg(dir.filePath(QStringLiteral("a.jpg")), 64, 48, Qt::white);
    const QString second = writeJpeg(dir.filePath(QStringLiteral("b.jpg")), 64, 48, Qt::black);
    DecodeAhead::start(first, QSize(800, 600));
    // Ended (one still under way stays for its own window, see below).
    DecodeAhead::ended().waitForFinished();
    EXPECT_FALSE(DecodeAhead::take(second, QSize(800, 600)).has_value());
    // The one decode ahead is gone once another file was asked for.
    EXPECT_FALSE(DecodeAhead::take(first, QSize(800, 600)).has_value());
}

TEST_F(DecodeAheadTest, AFileChangedSinceTheDecodeIsDecodedAfresh)
{
    const QString file = writeJpeg(dir.filePath(QStringLiteral("a.jpg")), 64, 48, Qt::white);
    DecodeAhead::start(file, QSize(800, 600));
    // Rewritten with other content and another time stamp.
    writeJpeg(file, 80, 48, Qt::black);
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_FALSE(DecodeAhead::take(file, QSize(800, 600)).has_value());
}

TEST_F(DecodeAheadTest, ReducedPictureServesOnlyAreasItCovers)
{
    // 1600 x 1200 for a 200 x 150 area comes out reduced by 8, to 200 x 150.
    const QString file = writeJpeg(dir.filePath(QStringLiteral("big.jpg")), 1600, 1200, Qt::white);
    struct Case {
        QSize asked;
        bool served;
    };
    const Case cases[] = {
        {QSize(200, 150), true},  // the same area
        {QSize(120, 400), true},  // a smaller fitted picture (120 x 90)
        {QSize(400, 300), false}, // would need a picture twice as large
        {QSize(), false},         // a whole decode was asked for
    };
    for (const Case& c : cases) {
        DecodeAhead::start(file, QSize(200, 150));
        const auto ahead = DecodeAhead::take(file, c.asked);
        EXPECT_EQ(ahead.has_value(), c.served) << c.asked.width() << " x " << c.asked.height();
        if (ahead) {
            EXPECT_TRUE(ahead->reduced);
            EXPECT_EQ(ahead->picture.size(), QSize(200, 150));
            EXPECT_EQ(ahead->fullSize, QSize(1600, 1200));
        }
    }
}

TEST_F(DecodeAheadTest, AnUnreadableFileGivesWhatTheDecodeGives)
{
    const QString file = dir.filePath(QStringLiteral("broken.jpg"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a picture at all");
    out.close();
    DecodeAhead::start(file, QSize(800, 600));
    const auto ahead = DecodeAhead::take(file, QSize(800, 600));
    ASSERT_TRUE(ahead.has_value());
    EXPECT_TRUE(ahead->picture.isNull());
    EXPECT_EQ(ahead->picture.isNull(), ImageDecoder::decode(file, QSize(800, 600)).picture.isNull());
}

// The decode ahead is a job of the worker pool. With every worker busy, the import that takes it
// decodes it itself and gets the same picture; a decode ahead that is dropped before a worker took
// it never runs, and nor does what was to follow it.
TEST_F(DecodeAheadTest, WithEveryWorkerBusyTheTakerDecodesAndADropNeverDecodes)
{
    using platform::WorkerPool;
    const QString file = writeJpeg(dir.filePath(QStringLiteral("a.jpg")), 320, 200, Qt::white);
    const platform::DecodedImage direct = ImageDecoder::decode(file, QSize(800, 600));
    testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
    std::atomic<bool> followed{false};
    DecodeAhead::start(file, QSize(800, 600), [&followed](const platform::DecodedImage&) { followed = true; });
    EXPECT_FALSE(DecodeAhead::finished());
    const auto ahead = DecodeAhead::take(file, QSize(800, 600));
    ASSERT_TRUE(ahead.has_value());
    EXPECT_EQ(ahead->picture, direct.picture);
    EXPECT_TRUE(followed.load());

    followed = false;
    DecodeAhead::start(file, QSize(800, 600), [&followed](const platform::DecodedImage&) { followed = true; });
    DecodeAhead::discard();
    EXPECT_TRUE(DecodeAhead::finished());
    blocker.release();
    WorkerPool::waitForIdle();
    EXPECT_FALSE(followed.load());
}

TEST_F(DecodeAheadTest, DiscardEndsARunningDecodeAndNothingIsLeftToTake)
{
    const QString file = writeJpeg(dir.filePath(QStringLiteral("big.jpg")), 1600, 1200, Qt::white);
    DecodeAhead::discard(); // nothing pending: nothing happens
    DecodeAhead::start(file, QSize(200, 150));
    DecodeAhead::discard();
    EXPECT_FALSE(DecodeAhead::take(file, QSize(200, 150)).has_value());
    // A second start replaces the first.
    DecodeAhead::start(file, QSize(200, 150));
    DecodeAhead::start(file, QSize(1600, 1200));
    const auto ahead = DecodeAhead::take(file, QSize(1600, 1200));
    ASSERT_TRUE(ahead.has_value());
    EXPECT_FALSE(ahead->reduced);
}

} // namespace

namespace {

// The program's start: a PNG that states no resolution, decoded before the application object
// exists, takes the default resolution of the application's new pictures before it is handed on,
// to what follows the decode and to the taker alike; a stated resolution, or a JPEG, is left alone
// and waits for nothing.
// The first file's window waits for its decode ahead without holding the interface: a file opened
// meanwhile (another window's) neither waits for that decode nor takes it away; it stays for its
// own window, which takes it once it has ended.
TEST_F(DecodeAheadTest, AnotherFileOpenedMeanwhileLeavesADecodeUnderWayForItsWindow)
{
    const QString first = writeJpeg(dir.filePath(QStringLiteral("first.jpg")), 320, 240, Qt::red);
    const QString other = writeJpeg(dir.filePath(QStringLiteral("other.jpg")), 320, 240, Qt::blue);
    struct Release {
        ~Release() { DecodeAhead::holdDecodes(false); }
    } release;
    DecodeAhead::holdDecodes(true);
    DecodeAhead::start(first, QSize());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DecodeAhead::take(other, QSize()).has_value());
    EXPECT_LT(clock.elapsed(), 20000); // long before the hold could let the decode go
    EXPECT_TRUE(DecodeAhead::isPendingFor(first));
    EXPECT_FALSE(DecodeAhead::finished());

    DecodeAhead::holdDecodes(false);
    const std::optional<platform::DecodedImage> taken = DecodeAhead::take(first, QSize());
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->picture.size(), QSize(320, 240));
    EXPECT_FALSE(DecodeAhead::isPendingFor(first));
}

class DecodeAheadAtStartTest : public DecodeAheadTest {
protected:
    void TearDown() override
    {
        DecodeAhead::applicationStarted(0, 0);
        DecodeAheadTest::TearDown();
    }
};

TEST_F(DecodeAheadAtStartTest, APngWithoutAResolutionTakesTheApplicationsDefault)
{
    const QString path = testenv::fixture(QStringLiteral("png_layouts/rgb8_no_resolution.png"));
    const int ownDefault = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    ASSERT_NE(ownDefault, 1234);
    DecodeAhead::expectApplication();
    std::atomic<int> seenX{0};
    DecodeAhead::start(path, QSize(), [&seenX](const platform::DecodedImage& decoded) {
        seenX = decoded.picture.dotsPerMeterX();
    });
    DecodeAhead::applicationStarted(1234, 2345);
    const std::optional<platform::DecodedImage> taken = DecodeAhead::take(path, QSize());
    ASSERT_TRUE(taken.has_value());
    ASSERT_FALSE(taken->picture.isNull());
    EXPECT_EQ(taken->picture.dotsPerMeterX(), 1234);
    EXPECT_EQ(taken->picture.dotsPerMeterY(), 2345);
    EXPECT_EQ(seenX.load(), 1234);

    // Once the application exists, nothing waits and a new picture's default is the picture's.
    DecodeAhead::start(path, QSize());
    const std::optional<platform::DecodedImage> later = DecodeAhead::take(path, QSize());
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->picture.dotsPerMeterX(), ownDefault);
}

TEST_F(DecodeAheadAtStartTest, AStatedResolutionOrAJpegWaitsForNothing)
{
    DecodeAhead::expectApplication();
    const QString png = testenv::fixture(QStringLiteral("png_layouts/rgb8_filters_2835ppm.png"));
    DecodeAhead::start(png, QSize());
    const std::optional<platform::DecodedImage> stated = DecodeAhead::take(png, QSize());
    ASSERT_TRUE(stated.has_value());
    EXPECT_EQ(stated->picture.dotsPerMeterX(), 2835);
    EXPECT_EQ(stated->picture.dotsPerMeterY(), 3780);

    const QString jpeg = writeJpeg(dir.filePath(QStringLiteral("start.jpg")), 64, 48, Qt::red);
    DecodeAhead::start(jpeg, QSize());
    const std::optional<platform::DecodedImage> taken = DecodeAhead::take(jpeg, QSize());
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(taken->picture.isNull());
}

// A first file that only the framework's readers decode (our PNG reader gives up on the damaged
// data, our JPEG decoder leaves CMYK to Qt's): while the application object is being made (held
// here: expected and not yet made) its decode ahead touches none of the framework's readers, whose
// plug-in loader may not run then, and waits for it; once the application object exists it falls
// back as any decode does and hands over what a decode after the start gives.
TEST_F(DecodeAheadAtStartTest, AFileOnlyTheFrameworksReadersDecodeWaitsForTheApplicationObject)
{
    const QSize area(640, 480);
    for (const char* name : {"png_damaged_idat_declares_2000x2000.png", "jpeg_cmyk_made_by_graphicsmagick.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = testenv::fixture(QLatin1String(name));
        ASSERT_TRUE(DecodeAhead::decodesWithoutApplication(path));
        const platform::DecodedImage afterStart = ImageDecoder::decode(path, area);

        DecodeAhead::expectApplication();
        DecodeAhead::start(path, area);
        QElapsedTimer clock;
        clock.start();
        while (platform::ApplicationStart::waiting() == 0 && !DecodeAhead::finished() && clock.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(platform::ApplicationStart::waiting(), 1);
        EXPECT_FALSE(DecodeAhead::finished());

        DecodeAhead::applicationStarted(0, 0);
        const std::optional<platform::DecodedImage> taken = DecodeAhead::take(path, area);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->picture.isNull(), afterStart.picture.isNull());
        EXPECT_EQ(taken->picture, afterStart.picture);
        EXPECT_EQ(taken->colorModel, afterStart.colorModel);
        EXPECT_EQ(platform::ApplicationStart::waiting(), 0);
    }
}

} // namespace
