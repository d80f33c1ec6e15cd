// The image document on its own, without any widget: what an import keeps, what an unreadable file
// does, the exact turns and mirrors, and the change signals.
#include "document/ImageDocument.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageDecoder.h"
#include "support/SampleFacts.h"
#include "support/SampleTiff.h"
#include "support/TestEnvironment.h"

#include <QColorSpace>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each test starts from an empty record of log lines and handed-over paths, because several tests
// count log lines exactly (none, or one warning) and a line left by an earlier test would break
// that count.
class ImageDocumentTest : public testing::Test {
protected:
    void SetUp() override { testenv::recorded().clear(); }
    QTemporaryDir dir;
};

// A photograph-sized JPEG with detail in every corner, written by Qt's own writer.
QString writeLargeJpeg(const QString& folder, int width, int height)
{
    // Red rises with x, green with y, and blue follows an XOR of 7-pixel columns and 5-pixel rows,
    // so every region has fine detail. A reduced decode therefore differs visibly from the whole
    // one, and so does a decode of altered bytes. For example, at x = 700 of 1600, red is 700 *
    // 255 / 1600 = 111 in integer division.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / width, y * 255 / height, ((x / 7) ^ (y / 5)) & 0xff);
    }
    const QString path = folder + QStringLiteral("/large.jpg");
    // An empty string on a failed save lets each caller assert on isEmpty before using the path.
    return picture.save(path, "JPEG", 95) ? path : QString();
}

TEST_F(ImageDocumentTest, ADisplaySizedImportShowsAReducedPictureFirstAndHandsOverTheWholeOne)
{
    const QString file = writeLargeJpeg(dir.path(), 1600, 1200);
    ASSERT_FALSE(file.isEmpty());
    // Decoding without a display size gives the full-resolution reference. The document's
    // handed-over picture must equal it pixel for pixel.
    const QImage whole = platform::ImageDecoder::decode(file).picture;
    ASSERT_EQ(whole.size(), QSize(1600, 1200));

    ImageDocument document;
    // Two spies are used because pictureChanged counts replacements of the picture, while
    // wholePictureArrived fires separately, later, when the background whole decode finishes.
    QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
    QSignalSpy arrived(&document, &ImageDocument::wholePictureArrived);
    // Fitted into 300 x 200 the picture is drawn 266 x 200: a quarter (400 x 300) still covers it.
    ASSERT_TRUE(document.import(file, QSize(300, 200)));
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_TRUE(document.hasPicture());
    EXPECT_EQ(document.pictureSize(), QSize(1600, 1200));
    // An eighth of 1600 x 1200 would be 200 x 150, narrower than the 266 pixels drawn. So the test
    // expects the quarter and not anything smaller.
    EXPECT_EQ(document.displayPicture().size(), QSize(400, 300));
    // The source's facts are the whole picture's.
    ASSERT_TRUE(document.facts().imageProperties);
    // PixelWidth reports the source's 1600 even though the picture held at this point is only 400
    // wide.
    EXPECT_EQ(document.facts().imageProperties->values.value(QStringLiteral("PixelWidth")).toInt(), 1600);
    EXPECT_TRUE(document.facts().jpeg);

    // wait runs the event loop for up to a minute, so the queued signal from the background decode
    // can be delivered.
    ASSERT_TRUE(arrived.wait(60000));
    EXPECT_TRUE(document.wholePictureReady());
    // After the hand-over, both the whole picture and the display picture are the full decode.
    EXPECT_EQ(document.wholePicture(), whole);
    EXPECT_EQ(document.displayPicture(), whole);
    EXPECT_EQ(pictures.count(), 1); // the hand-over is no change of picture
}

TEST_F(ImageDocumentTest, AnImportTakesTheDecodeAheadOfItsFile)
{
    const QString file = writeLargeJpeg(dir.path(), 1600, 1200);
    ASSERT_FALSE(file.isEmpty());
    // This reference is the reduced decode of the still-unchanged file, at the same display size
    // that the decode-ahead and the import use below.
    const QImage before = platform::ImageDecoder::decode(file, QSize(300, 200)).picture;
    platform::DecodeAhead::start(file, QSize(300, 200));
    // QTRY polls while running the event loop. The decode-ahead result therefore exists before any
    // byte of the file is touched.
    QTRY_VERIFY_WITH_TIMEOUT(platform::DecodeAhead::finished(), 60000);
    // The file's bytes change but not its size or time stamp: only a decode made before the
    // change can still show the old picture.
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
    const QDateTime stamp = bytes.fileTime(QFileDevice::FileModificationTime);
    QByteArray data = bytes.readAll();
    // XOR with 0x55 alters 64 bytes in the middle of the JPEG while keeping the file length. The
    // check after the write confirms that a fresh decode now looks different.
    for (int i = data.size() / 2; i < data.size() / 2 + 64; ++i) data[i] = static_cast<char>(data[i] ^ 0x55);
    ASSERT_TRUE(bytes.seek(0));
    ASSERT_EQ(bytes.write(data), data.size());
    // Writing updates the modification time, so the saved stamp is put back. Size and time then
    // match what the decode-ahead saw.
    ASSERT_TRUE(bytes.setFileTime(stamp, QFileDevice::FileModificationTime));
    bytes.close();
    // A new decode no longer matches before. If the import shows before, it can only have come
    // from the decode-ahead made earlier.
    ASSERT_NE(platform::ImageDecoder::decode(file, QSize(300, 200)).picture, before);

    ImageDocument document;
    QSignalSpy arrived(&document, &ImageDocument::wholePictureArrived);
    ASSERT_TRUE(document.import(file, QSize(300, 200)));
    // The display picture equals the pre-change decode, so the import took the decode-ahead result
    // instead of reading the altered file again.
    EXPECT_EQ(document.displayPicture(), before);
    ASSERT_TRUE(arrived.wait(60000));
}

TEST_F(ImageDocumentTest, ADisplaySizedImportOfALargeStripTiffShowsAReducedPictureFirstAndHandsOverTheWholeOne)
{
    // This is a strip TIFF of 1200 x 900 with 64 rows per strip, that is 15 strips with the last
    // holding 4 rows. It is 300 dpi with an Adobe RGB profile, so the test can check that colour
    // space and resolution survive the reduced decode.
    sampletiff::Layout layout;
    layout.width = 1200;
    layout.height = 900;
    layout.rowsPerStrip = 64;
    layout.xResolution = 300;
    layout.yResolution = 300;
    layout.iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const QString file = dir.filePath(QStringLiteral("scan.tif"));
    ASSERT_TRUE(sampletiff::write(file, layout));
    const platform::DecodedImage whole = platform::ImageDecoder::decode(file);
    ASSERT_EQ(whole.picture.size(), QSize(1200, 900));

    ImageDocument document;
    QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
    QSignalSpy arrived(&document, &ImageDocument::wholePictureArrived);
    // Fitted into 300 x 200 the picture is drawn 266 x 200: a quarter (300 x 225) still covers it.
    ASSERT_TRUE(document.import(file, QSize(300, 200)));
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_EQ(document.pictureSize(), QSize(1200, 900));
    // Fitting 1200 x 900 into 300 x 200 scales by 200 / 900, giving 266 x 200. The quarter, 300 x
    // 225, covers that; an eighth, 150 x 112, would not.
    EXPECT_EQ(document.displayPicture().size(), QSize(300, 225));
    // The reduced picture carries the same colour space and dots per metre as the full decode, not
    // default values.
    EXPECT_EQ(document.displayPicture().colorSpace(), whole.picture.colorSpace());
    EXPECT_EQ(document.displayPicture().dotsPerMeterX(), whole.picture.dotsPerMeterX());
    EXPECT_EQ(document.facts().colorSpace, whole.colorSpace);
    EXPECT_TRUE(document.facts().tiff);
    EXPECT_EQ(document.facts().samplesPerPixel, 3);
    ASSERT_TRUE(document.facts().imageProperties);
    EXPECT_EQ(document.facts().imageProperties->values.value(QStringLiteral("PixelWidth")).toInt(), 1200);

    // The one-minute wait is multiplied by the environment's time scale.
    ASSERT_TRUE(arrived.wait(60000 * testenv::timeScale()));
    EXPECT_TRUE(document.wholePictureReady());
    EXPECT_EQ(document.wholePicture(), whole.picture);
    EXPECT_EQ(document.displayPicture(), whole.picture);
    EXPECT_EQ(document.wholePicture().colorSpace(), whole.picture.colorSpace());
    EXPECT_EQ(pictures.count(), 1);
}

TEST_F(ImageDocumentTest, WhatNeedsEveryPixelBeforeTheWholePictureArrivesWaitsForIt)
{
    const QString file = writeLargeJpeg(dir.path(), 1600, 1200);
    ASSERT_FALSE(file.isEmpty());
    const QImage whole = platform::ImageDecoder::decode(file).picture;

    ImageDocument document;
    ASSERT_TRUE(document.import(file, QSize(200, 150)));
    // Here 200 x 150 is exactly an eighth of 1600 x 1200, so the first picture is that small.
    EXPECT_EQ(document.displayPicture().size(), QSize(200, 150));
    // wholePicture() is called straight after the import, before any wait, and it returns the full
    // decode. So this accessor waits for the background decode rather than returning a null
    // picture.
    EXPECT_EQ(document.wholePicture(), whole);
    EXPECT_TRUE(document.wholePictureReady());

    // A turn works on the whole picture too.
    ImageDocument turned;
    ASSERT_TRUE(turned.import(file, QSize(200, 150)));
    // The turn is made before the whole picture was waited for, yet it acts on the whole picture.
    // For a right turn, the source (0, 0) lands at (h - 1 - 0, 0) = (1199, 0).
    turned.turn(ImageDocument::Turn::RotateRight);
    EXPECT_EQ(turned.wholePicture().size(), QSize(1200, 1600));
    EXPECT_EQ(turned.wholePicture().pixel(1199, 0), whole.pixel(0, 0));
}

TEST_F(ImageDocumentTest, AReducedFirstPictureIsUprightAndTheWholeOneMatchesAPlainDecode)
{
    const QString file = testenv::fixture(QStringLiteral("jpeg_sony_cybershot_orientation6.jpg"));
    // The plain decode is the reference for shape: the reduced picture must be landscape or
    // portrait just as this one is.
    const QImage whole = platform::ImageDecoder::decode(file).picture;
    ASSERT_FALSE(whole.isNull());

    ImageDocument document;
    // A 40 x 40 display forces a reduced first picture, as the width check below confirms.
    ASSERT_TRUE(document.import(file, QSize(40, 40)));
    EXPECT_EQ(document.pictureSize(), whole.size());
    const QSize shown = document.displayPicture().size();
    EXPECT_LT(shown.width(), whole.width());
    // Upright like the whole picture, and large enough to cover the fitted 40 x 40 area.
    EXPECT_EQ(shown.width() > shown.height(), whole.width() > whole.height());
    EXPECT_GE(std::max(shown.width(), shown.height()), 40);
    // Instead of spying on the signal, this polls wholePictureReady while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(document.wholePictureReady(), 60000);
    EXPECT_EQ(document.wholePicture(), whole);
}

TEST_F(ImageDocumentTest, ASmallPictureOrAnInvalidDisplaySizeDecodesWhole)
{
    const QString file = testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"));
    // Three cases: an invalid size, exactly the picture's 730 x 547, and 400 x 300. For 400 x 300
    // the scale is 400 / 730, giving about 400 x 299; a half, 365 x 273, would be narrower. So
    // every case expects the whole picture at once.
    for (const QSize display : {QSize(), QSize(730, 547), QSize(400, 300)}) {
        ImageDocument document;
        ASSERT_TRUE(document.import(file, display));
        EXPECT_TRUE(document.wholePictureReady());
        EXPECT_EQ(document.displayPicture().size(), QSize(730, 547));
    }
}

TEST_F(ImageDocumentTest, AnImportKeepsThePictureAndTheSourcesFactsAndLeavesResolutionAndCrop)
{
    for (const testenv::SampleFacts& c : testenv::sampleFacts()) {
        SCOPED_TRACE(c.fixture);
        ImageDocument document;
        // Resolution and crop are set before the spies are attached, so only the import's own
        // emissions are counted.
        document.setResolution(240.0);
        document.setCrop({1, 2, 3, 4});
        QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
        QSignalSpy crops(&document, &ImageDocument::cropChanged);
        QSignalSpy resolutions(&document, &ImageDocument::resolutionChanged);

        ASSERT_TRUE(document.import(testenv::fixture(QString::fromLatin1(c.fixture))));

        EXPECT_EQ(document.wholePicture().size(), QSize(c.width, c.height));
        EXPECT_EQ(pictures.count(), 1);
        const SourceFacts& f = document.facts();
        EXPECT_EQ(f.tiff, c.tiff);
        EXPECT_EQ(f.jpeg, c.jpeg);
        EXPECT_EQ(f.png, c.png);
        EXPECT_EQ(f.typeIdentifier, QString::fromLatin1(c.typeIdentifier));
        // A null colourModel in the table means that fact is not checked for that fixture.
        if (c.colourModel) {
            EXPECT_EQ(f.colorModel, QString::fromLatin1(c.colourModel));
        }
        EXPECT_EQ(f.samplesPerPixel, c.samples);
        EXPECT_EQ(f.bitsPerSample, c.bits);
        EXPECT_EQ(!f.colorProfile.isEmpty(), c.profile);
        // A TIFF reader object is expected exactly for TIFF sources and is null for the others.
        EXPECT_EQ(f.tiffReader != nullptr, c.tiff);
        EXPECT_TRUE(f.imageProperties != nullptr);
        // The display settings and the crop are not the import's business.
        EXPECT_EQ(document.resolution(), 240.0);
        EXPECT_EQ(document.crop(), (PictureCrop{1, 2, 3, 4}));
        EXPECT_EQ(crops.count(), 0);
        EXPECT_EQ(resolutions.count(), 0);
        // The readable fixtures must import without any log line.
        EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
    }
}

TEST_F(ImageDocumentTest, AnUnreadableFileIsLoggedAndHandedOverAndLeavesNoPicture)
{
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds the 8-byte PNG signature followed by text. It is recognised as PNG, as the
    // log line shows, but it cannot be decoded.
    f.write("\x89PNG\r\n\x1a\n but nothing more");
    f.close();

    ImageDocument document;
    ASSERT_TRUE(document.import(testenv::fixture(QStringLiteral("tiff_gray8_125dpi.tif"))));
    // A good TIFF is imported first, so the checks below show that a failed import resets the
    // facts rather than keeping the previous source's facts.
    EXPECT_FALSE(document.import(path));

    EXPECT_TRUE(document.wholePicture().isNull());
    // Nothing of the earlier source survives a later import.
    EXPECT_FALSE(document.facts().tiff);
    // After a failure the sample count is 0. A fresh document reports 3, as the next test shows,
    // so a failure does not restore the defaults.
    EXPECT_EQ(document.facts().samplesPerPixel, 0);
    EXPECT_EQ(document.facts().bitsPerSample, 0);
    EXPECT_EQ(document.facts().tiffReader, nullptr);
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    EXPECT_EQ(testenv::recorded().logLines[0],
              QStringLiteral("(Warning) For some unknown reason Pikselora cannot read this PNG file (broken.png)."));
    // Exactly one path is handed over: the file that could not be read.
    EXPECT_EQ(testenv::recorded().handedOver, QStringList{path});

    // No file at all: nothing is done.
    testenv::recorded().clear();
    // An empty path returns false without writing any log line.
    EXPECT_FALSE(document.import(QString()));
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
}

TEST_F(ImageDocumentTest, ANewDocumentHoldsNothingAndClearingForgetsTheSource)
{
    ImageDocument document;
    EXPECT_TRUE(document.wholePicture().isNull());
    // A new document reports 3 samples of 8 bits. Clearing a picture later leaves 0 samples, so
    // clearing is not the same as a fresh document.
    EXPECT_EQ(document.facts().samplesPerPixel, 3);
    EXPECT_EQ(document.facts().bitsPerSample, 8);
    EXPECT_TRUE(document.crop().isEmpty());

    ASSERT_TRUE(document.import(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif"))));
    document.setResolution(300.0);
    QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
    document.clearPicture();
    // clearPicture emits one pictureChanged. The resolution, a display setting, survives it.
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_TRUE(document.wholePicture().isNull());
    EXPECT_TRUE(document.facts().colorProfile.isEmpty());
    EXPECT_TRUE(document.facts().typeIdentifier.isEmpty());
    EXPECT_EQ(document.facts().samplesPerPixel, 0);
    EXPECT_EQ(document.resolution(), 300.0);
}

TEST_F(ImageDocumentTest, SignalsComeOnlyWithAChange)
{
    ImageDocument document;
    QSignalSpy crops(&document, &ImageDocument::cropChanged);
    QSignalSpy resolutions(&document, &ImageDocument::resolutionChanged);

    document.setCrop({10, 20, 30, 40});
    document.setCrop({10, 20, 30, 40});
    // Three calls give two signals: the first set is a change, the identical repeat is silent, and
    // resetting to an empty crop is a change again.
    document.setCrop({});
    EXPECT_EQ(crops.count(), 2);

    document.setResolution(300.0);
    document.setResolution(300.0);
    // 72.1 differs from 300, so it brings the second resolution signal.
    document.setResolution(72.1);
    EXPECT_EQ(resolutions.count(), 2);
    // Values that label pixels only are kept as they are.
    document.setResolution(-5.0);
    EXPECT_EQ(document.resolution(), -5.0);
    document.setResolution(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(document.resolution()));
    // Storing -5 and then NaN each count as a change, which brings the total from two to four.
    EXPECT_EQ(resolutions.count(), 4);
}

// A 3 x 2 picture whose six pixels are all different: a turn is checked pixel by pixel.
QImage numberedPicture(QImage::Format format)
{
    // The picture is built in RGB32 and then converted, so every tested format starts from the
    // same colours.
    QImage picture(3, 2, QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x, ++n) picture.setPixel(x, y, qRgb(40 * n, 255 - 40 * n, 10 * n));
    // The X and Y densities differ, so a quarter turn's swap of them can be seen.
    picture.setDotsPerMeterX(1000);
    picture.setDotsPerMeterY(2000);
    return picture.convertToFormat(format);
}

// size is the expected size after turning the 3 x 2 source. swapsResolution says whether the X and
// Y densities trade places. lands maps each source pixel to its expected spot.
struct TurnCase {
    const char* name;
    ImageDocument::Turn turn;
    QSize size;
    bool swapsResolution;
    // Where the source pixel (x, y) lands, for a source w x h.
    QPoint (*lands)(int x, int y, int w, int h);
};

TEST_F(ImageDocumentTest, TurnsAndMirrorsMoveEveryPixelExactlyAndForgetTheCrop)
{
    // For a right turn (x, y) goes to (h - 1 - y, x). With h = 2, the source (2, 0) lands at (1,
    // 2), the bottom-right pixel of the 2 x 3 result.
    const TurnCase cases[] = {
        {"right", ImageDocument::Turn::RotateRight, QSize(2, 3), true, [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); }},
        {"left", ImageDocument::Turn::RotateLeft, QSize(2, 3), true, [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); }},
        {"vertical", ImageDocument::Turn::FlipVertical, QSize(3, 2), false, [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); }},
        {"horizontal", ImageDocument::Turn::FlipHorizontal, QSize(3, 2), false, [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); }},
    };
    // 32-bit, 8-bit grey and packed 24-bit rows are each turned, and every one must keep its
    // format.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8, QImage::Format_RGB888}) {
        for (const TurnCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(int(format)));
            const QImage source = numberedPicture(format);
            ImageDocument document;
            document.setPicture(source);
            document.setResolution(300.0);
            // The crop is set before the spies, so the single cropChanged counted below comes from
            // the turn emptying it.
            document.setCrop({1, 0, 2, 2});
            QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
            QSignalSpy crops(&document, &ImageDocument::cropChanged);

            document.turn(c.turn);

            const QImage& turned = document.wholePicture();
            ASSERT_EQ(turned.size(), c.size);
            EXPECT_EQ(turned.format(), format);
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x) {
                    const QPoint to = c.lands(x, y, source.width(), source.height());
                    // pixel() returns QRgb for every format, so grey pixels are compared as their
                    // RGB values.
                    EXPECT_EQ(turned.pixel(to), source.pixel(x, y)) << x << "," << y;
                }
            // Quarter turns take the source's Y density of 2000 as their X density, while flips
            // keep 1000.
            EXPECT_EQ(turned.dotsPerMeterX(), c.swapsResolution ? 2000 : 1000);
            EXPECT_EQ(pictures.count(), 1);
            EXPECT_EQ(crops.count(), 1);
            EXPECT_TRUE(document.crop().isEmpty());
            EXPECT_EQ(document.resolution(), 300.0);
        }
    }
}

TEST_F(ImageDocumentTest, ABilevelPictureTurnsByItsIndices)
{
    // A 1-bit picture 5 pixels wide does not fill a whole byte per row. Index 0 is white and index
    // 1 is black, and the turn is checked through these indices.
    QImage mono(5, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(0, 0, 1);
    mono.setPixel(4, 1, 1);
    ImageDocument document;
    document.setPicture(mono);
    document.turn(ImageDocument::Turn::RotateRight);
    const QImage& turned = document.wholePicture();
    ASSERT_EQ(turned.size(), QSize(3, 5));
    EXPECT_EQ(turned.format(), QImage::Format_Mono);
    // For a right turn (x, y) goes to (h - 1 - y, x), so with h = 3 the two set pixels land at (2,
    // 0) and (1, 4).
    EXPECT_EQ(turned.pixelIndex(2, 0), 1); // (0, 0) -> (h - 1 - 0, 0)
    EXPECT_EQ(turned.pixelIndex(1, 4), 1); // (4, 1) -> (h - 1 - 1, 4)
    EXPECT_EQ(turned.pixelIndex(0, 0), 0);
}

// Unlike a turn of a held picture, which empties the crop, a turn with nothing loaded changes
// nothing and emits nothing.
TEST_F(ImageDocumentTest, WithoutAPictureATurnDoesNothing)
{
    ImageDocument document;
    document.setCrop({1, 1, 5, 5});
    QSignalSpy pictures(&document, &ImageDocument::pictureChanged);
    document.turn(ImageDocument::Turn::RotateLeft);
    EXPECT_EQ(pictures.count(), 0);
    EXPECT_EQ(document.crop(), (PictureCrop{1, 1, 5, 5}));
}

} // namespace
