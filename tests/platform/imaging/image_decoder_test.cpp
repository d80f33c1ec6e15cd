/*
 * Exercises ImageDecoder::decode on fixture files and on files built at test time, checking size,
 * pixel format, colour model, colour space, Exif orientation, the reduced-JPEG prediction, the
 * fallback for TIFF layouts Qt's reader refuses, and that nothing reaches the console. Independent
 * references come from libtiff's RGBA reader and from Qt's own reader. Synthetic inputs are TIFFs
 * written with libtiff and quarter-coloured JPEGs whose orientation is set through Exiv2. stderrOf
 * points descriptor 2 at a temporary file around a callable, so a test can require that a decode
 * prints nothing. Pixel checks compare red, green and blue within a tolerance, because JPEG is
 * lossy.
 */
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/MetadataReader.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

using platform::DecodedImage;
using platform::ImageDecoder;

namespace {

// Resolves a fixture by name through the test environment; names are taken as Latin-1.
QString fixture(const char* name)
{
    return testenv::fixture(QString::fromLatin1(name));
}

// Everything written to file descriptor 2 while work runs (what a user would see on a console).
QByteArray stderrOf(const std::function<void()>& work)
{
    // Flushing before redirecting keeps output buffered by earlier code from landing in this
    // capture.
    std::fflush(stderr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr.txt"));
    QFile capture(path);
    // A non-empty marker makes every "console is empty" check fail instead of passing when the
    // capture cannot be set up.
    if (!capture.open(QIODevice::WriteOnly)) return QByteArrayLiteral("(capture failed)");
    // Keeps a duplicate of the real descriptor 2 so it can be put back afterwards.
    const int saved = dup(2);
    // Redirecting the descriptor, not just the C stream, also catches libraries that write to
    // descriptor 2 directly.
    dup2(capture.handle(), 2);
    work();
    // Output still buffered from work must reach the file before descriptor 2 is restored, or it
    // would go to the real console.
    std::fflush(stderr);
    dup2(saved, 2);
    // Closing the duplicate avoids leaking one descriptor per call.
    close(saved);
    capture.close();
    // The file is reopened by path to read it; dir still exists here, so the file has not been
    // removed yet.
    QFile result(path);
    result.open(QIODevice::ReadOnly);
    return result.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written; an empty array writes 0 of 0 bytes, so it still gives
    // an empty file and true.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The pixels as stored in a TIFF, 8 bits per sample, read by libtiff's own RGBA reader: an
// independent reference for our decoder. Top row first.
QImage libtiffReference(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    // A file libtiff cannot open gives a null picture, which every comparison treats as a size
    // mismatch.
    if (!tif) return QImage();
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Width is widened to size_t before multiplying, so the pixel count is computed in size_t.
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    QImage picture;
    // ORIENTATION_TOPLEFT puts the top row at raster index 0; if the read fails, picture stays
    // null but the handle is still closed below.
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        picture = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Each raster entry packs one RGBA pixel; the TIFFGet macros unpack its 8-bit
                // channels.
                const uint32_t p = raster[y * width + x];
                picture.setPixel(static_cast<int>(x), static_cast<int>(y),
                                 qRgba(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p)));
            }
        }
    }
    TIFFClose(tif);
    return picture;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    // 256 is above any possible channel difference (at most 255), so a size mismatch fails every
    // tolerance check.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Only red, green and blue are compared; alpha is ignored.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    // Each colour channel must be within tolerance on its own; alpha is not checked.
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// A 16-bit CMYK TIFF, a layout Qt's TIFF plug-in refuses: every pixel full cyan, nothing else.
bool writeCmyk16Tiff(const QString& path, int width, int height, int orientation)
{
    // Written with libtiff directly, since Qt's writer cannot produce this layout.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // The whole picture is one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // Contiguous planar configuration: four samples per pixel side by side, so x*4 is cyan and
    // x*4+3 is black.
    std::vector<uint16_t> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        row[x * 4] = 65535;  // cyan; magenta, yellow and black stay 0
        // The left half carries black at the top row only, so the orientation shows.
    }
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Black is rewritten for every row: set only on row 0 for x below width/2. With width 40,
        // pixels 0 to 19 of the top row are black and everything else is pure cyan.
        for (int x = 0; x < width; ++x) row[x * 4 + 3] = (y == 0 && x < width / 2) ? 65535 : 0;
        // TIFFWriteScanline returns 1 on success; the first failure ends the loop and makes the
        // function return false.
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A 16-bit RGB TIFF with its red, green and blue samples in separate planes: red on the left
// half, blue on the right.
bool writePlanarRgb16Tiff(const QString& path, int width, int height)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint16_t> row(static_cast<size_t>(width));
    bool ok = true;
    // With separate planes each sample is written as a whole plane before the next, the plane
    // index going in TIFFWriteScanline's last argument.
    for (uint16_t sample = 0; sample < 3 && ok; ++sample) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            // The red plane is full on x below width/2 and the blue plane on the rest; green stays
            // 0. With width 16, x 0 to 7 is red and 8 to 15 blue.
            row[x] = (sample == 0 && left) || (sample == 2 && !left) ? 65535 : 0;
        }
        // Every row of a plane is identical, so the same buffer is written height times.
        for (int y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), sample) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A picture with four differently coloured quarters, to tell every turn and mirror apart.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

QImage quarters(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            // For 64 by 32, x of 32 or more is the right half and y of 16 or more the bottom: red
            // top-left, green top-right, blue bottom-left, white bottom-right.
            picture.setPixel(x, y, bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed));
        }
    }
    return picture;
}

struct Corners {
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

Corners cornersOf(const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // Samples are taken three pixels in from each edge; for the 64 by 32 pictures used here that
    // lies well inside each quarter.
    return {picture.pixel(3, 3), picture.pixel(w - 4, 3), picture.pixel(3, h - 4), picture.pixel(w - 4, h - 4)};
}

void setExifOrientation(const QString& path, int orientation)
{
    // Muting Exiv2's log keeps its messages out of the captured console.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    // Stored as an unsigned 16-bit value, the type of the Exif orientation tag.
    image->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    // Rewrites the file in place with the new tag.
    image->writeMetadata();
}

} // namespace

// Every fixture decodes upright, with the colour model of its source and 32-bit pixels.
TEST(ImageDecoderTest, DecodesEveryFixtureWithItsSizeAndColourModel)
{
    struct Case {
        const char* name;
        int width;
        int height;
        const char* colorModel;
        bool alpha;
    };
    const Case cases[] = {
        {"jpeg_sony_dsc-hx5v_gps.jpg", 730, 547, "RGB", false},
        {"jpeg_fujifilm_s2pro_gps_iptc.jpg", 600, 400, "RGB", false},
        {"jpeg_canon_eos_d60_300dpi.jpg", 1772, 1181, "RGB", false},
        {"jpeg_sony_cybershot_orientation6.jpg", 450, 311, "RGB", false},
        {"jpeg_truncated.jpg", 100, 100, "RGB", false},
        {"tiff_rgb8_icc_srgb_96dpi.tif", 128, 128, "RGB", false},
        {"tiff_gray8_125dpi.tif", 277, 339, "Monochrome", false},
        {"tiff_bilevel_300dpi.tif", 664, 813, "Monochrome", false},
        {"tiff_rgb16_deflate_72dpi.tif", 100, 40, "RGB", false},
        {"png_rgba_icc_exif_144dpi.png", 640, 513, "RGB", true},
        {"png_gray_alpha_72dpi.png", 8, 12, "Monochrome", true},
        {"gif_logo_transparent.gif", 135, 135, "Indexed", true},
        {"psd_rgb8_96dpi.psd", 128, 128, "RGB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = ImageDecoder::decode(fixture(c.name));
        ASSERT_FALSE(decoded.picture.isNull());
        EXPECT_EQ(decoded.picture.size(), QSize(c.width, c.height));
        // Sources with alpha must come out as ARGB32 and all others as RGB32.
        EXPECT_EQ(decoded.picture.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(decoded.hasImage0);
        EXPECT_EQ(decoded.colorModel, QString::fromLatin1(c.colorModel));
        ASSERT_TRUE(decoded.imageProperties);
        ASSERT_TRUE(decoded.containerProperties);
        // The container dictionary reports the on-disk byte count, the truncated JPEG included.
        EXPECT_EQ(decoded.containerProperties->values.value(QStringLiteral("FileSize")).toLongLong(),
                  QFile(fixture(c.name)).size());
    }
}

TEST(ImageDecoderTest, ColourSpaceIsTheEmbeddedProfileElseSrgbForColourAndNoneForGrey)
{
    const DecodedImage tagged = ImageDecoder::decode(fixture("png_rgba_icc_exif_144dpi.png"));
    // The embedded profile wins over the sRGB default.
    EXPECT_EQ(tagged.colorSpace.primaries(), QColorSpace::Primaries::DciP3D65);  // its "Display" profile
    const DecodedImage untagged = ImageDecoder::decode(fixture("jpeg_sony_dsc-hx5v_gps.jpg"));
    EXPECT_EQ(untagged.colorSpace, QColorSpace(QColorSpace::SRgb));
    const DecodedImage grey = ImageDecoder::decode(fixture("tiff_gray8_125dpi.tif"));
    // A grey source gets an invalid colour space rather than sRGB.
    EXPECT_FALSE(grey.colorSpace.isValid());
}

// Orientation 6 is "rotate 90° clockwise": the stored left column becomes the top row, read from
// the bottom of the stored picture to its top.
TEST(ImageDecoderTest, OrientationSixTurnsTheStoredPictureClockwise)
{
    const QString path = fixture("jpeg_sony_cybershot_orientation6.jpg");
    QImageReader raw(path);
    // Turning auto-transform off gives the pixels as stored, without the orientation applied.
    raw.setAutoTransform(false);
    const QImage stored = raw.read();
    // Stored portrait, 311 wide and 450 high; upright it is 450 by 311.
    ASSERT_EQ(stored.size(), QSize(311, 450));
    const QImage upright = ImageDecoder::decode(path).picture;
    ASSERT_EQ(upright.size(), QSize(450, 311));
    int worst = 0;
    for (int y = 0; y < upright.height(); y += 7) {
        for (int x = 0; x < upright.width(); x += 7) {
            const QRgb a = upright.pixel(x, y);
            // Upright (x, y) is stored (y, 449 - x); for example upright (7, 14) is compared with
            // stored (14, 442). Every seventh pixel in each direction is sampled.
            const QRgb b = stored.pixel(y, stored.height() - 1 - x);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // A difference of 1 allows for rounding between the two decodes.
    EXPECT_LE(worst, 1);
}

// All eight Exif orientations on a picture whose quarters are red, green, blue and white.
TEST(ImageDecoderTest, EveryExifOrientationComesOutUpright)
{
    QTemporaryDir dir;
    struct Case {
        int orientation;
        Corners expected;
        bool turned;
    };
    // Expected corners after the turn. Orientation 6, a clockwise turn, brings the stored
    // bottom-left blue to the top-left. Orientations 5 to 8 swap width and height.
    const Case cases[] = {
        {1, {kRed, kGreen, kBlue, kWhite}, false},   {2, {kGreen, kRed, kWhite, kBlue}, false},
        {3, {kWhite, kBlue, kGreen, kRed}, false},   {4, {kBlue, kWhite, kRed, kGreen}, false},
        {5, {kRed, kBlue, kGreen, kWhite}, true},    {6, {kBlue, kRed, kWhite, kGreen}, true},
        {7, {kWhite, kGreen, kBlue, kRed}, true},    {8, {kGreen, kWhite, kRed, kBlue}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(c.orientation));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(100);
        // Quality 100 keeps the quarter colours close to pure before the orientation tag is added.
        ASSERT_TRUE(writer.write(quarters(64, 32)));
        setExifOrientation(path, c.orientation);
        const DecodedImage decoded = ImageDecoder::decode(path);
        ASSERT_FALSE(decoded.picture.isNull());
        EXPECT_EQ(decoded.picture.size(), c.turned ? QSize(32, 64) : QSize(64, 32));
        const Corners corners = cornersOf(decoded.picture);
        // A tolerance of 40 absorbs JPEG colour error near the sampled corners.
        EXPECT_TRUE(near(corners.topLeft, c.expected.topLeft, 40));
        EXPECT_TRUE(near(corners.topRight, c.expected.topRight, 40));
        EXPECT_TRUE(near(corners.bottomLeft, c.expected.bottomLeft, 40));
        EXPECT_TRUE(near(corners.bottomRight, c.expected.bottomRight, 40));
        // The dictionary describes the file: its stored size and its orientation.
        EXPECT_EQ(decoded.imageProperties->values.value(QStringLiteral("PixelWidth")).toInt(), 64);
        EXPECT_EQ(decoded.imageProperties->values.value(QStringLiteral("Orientation")).toInt(), c.orientation);
        // Decoded whole before the orientation is known and turned afterwards: the same picture.
        EXPECT_EQ(ImageDecoder::turnUpright(ImageDecoder::decodeFullPicture(path, 1), c.orientation),
                  ImageDecoder::decodeFullPicture(path, c.orientation));
    }
}

// The header-only prediction agrees with what the decode does.
TEST(ImageDecoderTest, APredictedReducedJpegIsWhatTheDecodeGives)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("big.jpg"));
    // 800 by 400 is large enough for small display sizes to allow a reduced JPEG decode.
    ASSERT_TRUE(quarters(800, 400).save(jpeg, "JPEG", 90));
    const QString png = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(quarters(800, 400).save(png, "PNG"));
    struct Case {
        QString path;
        QSize display;
    };
    // The cases cover a much smaller display size, a slightly smaller one, the full size, an
    // invalid size, a PNG, a missing file and a TIFF.
    const Case cases[] = {
        {jpeg, QSize(100, 100)}, {jpeg, QSize(390, 190)}, {jpeg, QSize(800, 400)}, {jpeg, QSize()},
        {png, QSize(100, 100)},  {dir.filePath(QStringLiteral("missing.jpg")), QSize(100, 100)},
        {fixture("tiff_gray8_125dpi.tif"), QSize(10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.display.width()));
        // The prediction must be true exactly when the decode reports a reduced picture and the
        // path ends in .jpg. So it must be false for the PNG and the TIFF, and for the missing
        // .jpg, which cannot decode.
        EXPECT_EQ(ImageDecoder::decodesReducedJpeg(c.path, c.display),
                  ImageDecoder::decode(c.path, c.display).reduced && c.path.endsWith(QLatin1String(".jpg")));
    }
    EXPECT_TRUE(ImageDecoder::decodesReducedJpeg(jpeg, QSize(100, 100)));
    EXPECT_FALSE(ImageDecoder::decodesReducedJpeg(jpeg, QSize(800, 400)));
}

// The truncated file is given as far as libjpeg decodes it, as Qt's reader (same library) does.
TEST(ImageDecoderTest, TruncatedJpegGivesThePartThatCouldBeDecoded)
{
    const QString path = fixture("jpeg_truncated.jpg");
    DecodedImage decoded;
    // The decode runs inside the capture so libjpeg's warnings about the missing data would show
    // up.
    const QByteArray console = stderrOf([&] { decoded = ImageDecoder::decode(path); });
    EXPECT_TRUE(console.isEmpty()) << console.constData();
    ASSERT_FALSE(decoded.picture.isNull());
    EXPECT_EQ(decoded.picture.size(), QSize(100, 100));
    const QImage qt = QImage(path).convertToFormat(QImage::Format_RGB32);
    // Qt's reader of the same file is the reference, within 1 per channel.
    EXPECT_LE(largestChannelDifference(decoded.picture, qt), 1);
    // The top rows hold picture, not the grey that stands in for the missing data.
    int differentFromGrey = 0;
    // More than half of the 100 top-row pixels must differ from mid grey.
    for (int x = 0; x < 100; ++x) differentFromGrey += decoded.picture.pixel(x, 0) != qRgb(128, 128, 128);
    EXPECT_GT(differentFromGrey, 50);
}

// 16 bits per sample come out as the 8-bit values libtiff's own reader gives.
TEST(ImageDecoderTest, SixteenBitTiffKeepsItsColours)
{
    const QString path = fixture("tiff_rgb16_deflate_72dpi.tif");
    const DecodedImage decoded = ImageDecoder::decode(path);
    const QImage reference = libtiffReference(path);
    ASSERT_FALSE(reference.isNull());
    EXPECT_LE(largestChannelDifference(decoded.picture, reference), 1);
    // The dictionary keeps the source's 16-bit depth although the picture holds 8 bits per
    // channel.
    EXPECT_EQ(decoded.imageProperties->values.value(QStringLiteral("Depth")).toInt(), 16);
}

TEST(ImageDecoderTest, GreyAndBilevelTiffsMatchLibtiff)
{
    for (const char* name : {"tiff_gray8_125dpi.tif", "tiff_bilevel_300dpi.tif", "tiff_rgb8_icc_srgb_96dpi.tif"}) {
        SCOPED_TRACE(name);
        const QString path = fixture(name);
        // A difference of 0 is required: these layouts must match libtiff exactly.
        EXPECT_EQ(largestChannelDifference(ImageDecoder::decode(path).picture, libtiffReference(path)), 0);
    }
}

// A layout Qt's plug-in refuses is read by GraphicsMagick, converted to RGB and turned upright.
TEST(ImageDecoderTest, SixteenBitCmykTiffIsReadByTheFallback)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmyk16.tif"));
    ASSERT_TRUE(writeCmyk16Tiff(path, 40, 20, ORIENTATION_TOPLEFT));
    // Qt's refusal is checked inside a capture only to keep its own warnings off the test output.
    stderrOf([&] { EXPECT_TRUE(QImageReader(path).read().isNull()); });  // the case the fallback is for

    DecodedImage decoded;
    const QByteArray console = stderrOf([&] { decoded = ImageDecoder::decode(path); });
    EXPECT_TRUE(console.isEmpty()) << console.constData();
    ASSERT_FALSE(decoded.picture.isNull());
    EXPECT_EQ(decoded.picture.size(), QSize(40, 20));
    EXPECT_EQ(decoded.picture.format(), QImage::Format_RGB32);
    // The colour model names the source's CMYK although the pixels are RGB32.
    EXPECT_EQ(decoded.colorModel, QStringLiteral("CMYK"));
    // Full cyan with no black converts to green and blue at full and red at 0.
    EXPECT_TRUE(near(decoded.picture.pixel(30, 10), qRgb(0, 255, 255), 2));
    EXPECT_TRUE(near(decoded.picture.pixel(5, 0), qRgb(0, 0, 0), 2));

    const QString turned = dir.filePath(QStringLiteral("cmyk16-rotated.tif"));
    // ORIENTATION_RIGHTTOP is Exif orientation 6, so the stored 40 by 20 comes out 20 by 40.
    ASSERT_TRUE(writeCmyk16Tiff(turned, 40, 20, ORIENTATION_RIGHTTOP));
    const QImage upright = ImageDecoder::decode(turned).picture;
    ASSERT_EQ(upright.size(), QSize(20, 40));
    // The black top-left part of the stored row 0 is now the right column's upper half.
    EXPECT_TRUE(near(upright.pixel(19, 5), qRgb(0, 0, 0), 2));
    EXPECT_TRUE(near(upright.pixel(19, 35), qRgb(0, 255, 255), 2));
    EXPECT_TRUE(near(upright.pixel(0, 5), qRgb(0, 255, 255), 2));
}

// Qt's plug-in claims to read this layout but mixes the planes up; the picture must be right.
TEST(ImageDecoderTest, SixteenBitSeparatePlanesAreReadRight)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planes.tif"));
    ASSERT_TRUE(writePlanarRgb16Tiff(path, 16, 8));
    const DecodedImage decoded = ImageDecoder::decode(path);
    ASSERT_EQ(decoded.picture.size(), QSize(16, 8));
    for (int y = 0; y < 8; ++y) {
        // Column 2 lies in the left half and column 13 in the right half, on every row.
        EXPECT_TRUE(near(decoded.picture.pixel(2, y), qRgb(255, 0, 0), 1));
        EXPECT_TRUE(near(decoded.picture.pixel(13, y), qRgb(0, 0, 255), 1));
    }
}

TEST(ImageDecoderTest, TransparencyIsKept)
{
    const QImage gif = ImageDecoder::decode(fixture("gif_logo_transparent.gif")).picture;
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < gif.height(); ++y) {
        // Each pixel counts as transparent only at alpha 0; partial alpha counts as opaque.
        for (int x = 0; x < gif.width(); ++x) (qAlpha(gif.pixel(x, y)) == 0 ? transparent : opaque) += 1;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
}

TEST(ImageDecoderTest, FilesThatAreNoPictureGiveNoPicture)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(text, "These are notes, not a picture.\n"));
    const QString fakeJpeg = dir.filePath(QStringLiteral("holiday.jpg"));
    ASSERT_TRUE(writeFile(fakeJpeg, "Not a JPEG at all"));
    const QString brokenPng = dir.filePath(QStringLiteral("broken.png"));
    ASSERT_TRUE(writeFile(brokenPng, QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(200, 'x')));
    const QString jpegHeaderOnly = dir.filePath(QStringLiteral("header.jpg"));
    ASSERT_TRUE(writeFile(jpegHeaderOnly, QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20)));
    const QString eps = dir.filePath(QStringLiteral("drawing.eps"));
    ASSERT_TRUE(writeFile(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnewpath 0 0 moveto 10 10 lineto stroke\n"));
    const QString empty = dir.filePath(QStringLiteral("empty.tif"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));

    // A directory and a missing path are included alongside the unreadable files.
    for (const QString& path : {text, fakeJpeg, brokenPng, jpegHeaderOnly, eps, empty, dir.path(),
                                dir.filePath(QStringLiteral("missing.jpg"))}) {
        SCOPED_TRACE(path.toStdString());
        DecodedImage decoded;
        const QByteArray console = stderrOf([&] { decoded = ImageDecoder::decode(path); });
        // Failing input must be rejected silently, without library messages on the console.
        EXPECT_TRUE(console.isEmpty()) << console.constData();
        EXPECT_TRUE(decoded.picture.isNull());
        // No image 0 is reported when nothing decodes.
        EXPECT_FALSE(decoded.hasImage0);
    }
}

// Damaged TIFF data and private tags are read without a word on the console.
TEST(ImageDecoderTest, LibraryWarningsStayOffTheConsole)
{
    QTemporaryDir dir;
    QFile source(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.tif"));
    // Cutting 20000 bytes off the end leaves the header readable but the pixel data short.
    ASSERT_TRUE(writeFile(cut, whole.left(whole.size() - 20000)));
    QFile jpegSource(fixture("jpeg_canon_eos_d60_300dpi.jpg"));
    ASSERT_TRUE(jpegSource.open(QIODevice::ReadOnly));
    QByteArray jpeg = jpegSource.readAll();
    // Every seventh byte across 400 bytes in the middle of the JPEG is overwritten.
    for (int i = jpeg.size() / 2; i < jpeg.size() / 2 + 400; i += 7) jpeg[i] = static_cast<char>(0x5A);
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.jpg"));
    ASSERT_TRUE(writeFile(corrupt, jpeg));

    // All decodes, damaged and intact, run under one capture; a single word from any library fails
    // the test.
    const QByteArray console = stderrOf([&] {
        ImageDecoder::decode(cut);
        ImageDecoder::decode(corrupt);
        for (const char* name : {"jpeg_sony_dsc-hx5v_gps.jpg", "tiff_rgb16_deflate_72dpi.tif", "png_rgba_icc_exif_144dpi.png",
                                 "psd_rgb8_96dpi.psd", "gif_logo_transparent.gif"})
            ImageDecoder::decode(fixture(name));
    });
    EXPECT_TRUE(console.isEmpty()) << console.constData();
    // The corrupted JPEG must still give a picture.
    EXPECT_FALSE(ImageDecoder::decode(corrupt).picture.isNull());
}

// A file name that GraphicsMagick could take for a sub-image request or a coder prefix is still
// just a file name.
TEST(ImageDecoderTest, FallbackTakesTheFileNameLiterally)
{
    QTemporaryDir dir;
    // The brackets and the colon are the parts that could be read as a sub-image request or a
    // coder prefix.
    const QString path = dir.filePath(QStringLiteral("scan[1]:png.tif"));
    // A 16-bit CMYK TIFF, so the decode has to go through the fallback.
    ASSERT_TRUE(writeCmyk16Tiff(path, 8, 4, ORIENTATION_TOPLEFT));
    const DecodedImage decoded = ImageDecoder::decode(path);
    ASSERT_FALSE(decoded.picture.isNull());
    EXPECT_EQ(decoded.picture.size(), QSize(8, 4));
}

// The decoder keeps every image's dictionary of the file, image 0 (the decoded one) first.
TEST(ImageDecoderTest, KeepsTheDictionaryOfEveryImage)
{
    const QString path = testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif"));
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(path);
    ASSERT_FALSE(decoded.allImageProperties.isEmpty());
    // Image 0's entry in the list is the same entry as imageProperties.
    EXPECT_EQ(decoded.allImageProperties.first(), decoded.imageProperties);
    // There is one dictionary for each image the metadata reader finds in the file.
    EXPECT_EQ(decoded.allImageProperties.size(), platform::MetadataReader::read(path).images.size());
}
