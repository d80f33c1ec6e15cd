// The crop export without any widget: the crop picture for a table of areas in picture pixels
// (edges, fractions, beyond the picture, turned pictures), the file each format writes, read back
// with an independent reader (Qt, libjpeg, libtiff, exiv2), and failures with the writer's words.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "support/ReadBack.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// A picture whose every pixel tells where it is: red is x, green is y.
QImage placePicture(int w, int h)
{
    // Format_RGB32 reads back with alpha 0xFF. With at most 40 × 30 pixels, every red/green pair
    // is distinct, so any misplaced crop pixel shows up.
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(x, y, 77));
    return picture;
}

// One row of the crop table. An empty size means cropPicture must return a null image, and the
// other fields are then unused.
struct CropCase {
    const char* name;
    QRectF area;          // picture pixels
    QSize size;           // of the crop picture; empty when no crop is made
    QPoint origin;        // the picture pixel at the crop's (0, 0)
    // Checked after the pixel loop as an extra spot check. Rows that expect no crop leave it at
    // QPoint(), but they skip the check by continuing first.
    QPoint transparentAt; // a crop pixel beyond the picture, (-1, -1) when there is none
};

TEST(CropPictureTest, TheAreaInPicturePixelsGivesTheCrop)
{
    const QImage picture = placePicture(40, 30);
    // Gives the "not finite" row a width that cannot be turned into pixels.
    const double inf = std::numeric_limits<double>::infinity();
    // Worked rows: 2.5 and 3.49 both land on 3, so the origin is rounded. A width of 4.9999999
    // gives 4, so the size is truncated. 3000 / (300 / 66) is 660 on paper but evaluates just
    // below it, so it gives 659. (35, 25, 10, 10) puts crop (5, 5) at picture (40, 30), just
    // outside. (-2, -3) puts crop (1, 2) at (-1, -1). 3e9 does not fit an int.
    const CropCase cases[] = {
        {"whole picture", QRectF(0, 0, 40, 30), QSize(40, 30), QPoint(0, 0), QPoint(-1, -1)},
        {"up to the right and bottom edges", QRectF(30, 20, 10, 10), QSize(10, 10), QPoint(30, 20), QPoint(-1, -1)},
        {"one pixel", QRectF(39, 29, 1, 1), QSize(1, 1), QPoint(39, 29), QPoint(-1, -1)},
        {"a fractional origin goes to the nearest pixel", QRectF(2.5, 3.49, 5, 5), QSize(5, 5), QPoint(3, 3), QPoint(-1, -1)},
        {"a fractional size is truncated", QRectF(1, 1, 4.9999999, 3.2), QSize(4, 3), QPoint(1, 1), QPoint(-1, -1)},
        // 3000 / (300 / 66): the canvas's crop of 66 points over a 3000-pixel picture drawn 300 wide.
        {"just below a whole number", QRectF(0, 0, 3000.0 / (300.0 / 66.0), 2), QSize(659, 2), QPoint(0, 0), QPoint(-1, -1)},
        {"beyond the right and bottom edges", QRectF(35, 25, 10, 10), QSize(10, 10), QPoint(35, 25), QPoint(5, 5)},
        {"left of and above the picture", QRectF(-2, -3, 6, 6), QSize(6, 6), QPoint(-2, -3), QPoint(1, 2)},
        {"less than one pixel wide", QRectF(1, 1, 0.9, 5), QSize(), QPoint(), QPoint()},
        {"no height", QRectF(1, 1, 5, 0), QSize(), QPoint(), QPoint()},
        {"inverted", QRectF(10, 10, -5, -5), QSize(), QPoint(), QPoint()},
        {"not finite", QRectF(0, 0, inf, 5), QSize(), QPoint(), QPoint()},
        {"too large to be made", QRectF(0, 0, 3e9, 3e9), QSize(), QPoint(), QPoint()},
    };
    // Each row is cropped from the same 40 × 30 picture, independently of the others.
    for (const CropCase& c : cases) {
        // Failures inside the loop are reported with the row's name.
        SCOPED_TRACE(c.name);
        const QImage crop = CropExport::cropPicture(picture, c.area);
        // An empty expected size stands for every refused area: too thin, zero, inverted, infinite
        // or too large.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(crop.isNull());
            continue;
        }
        // ASSERT rather than EXPECT, so the pixel loop never reads past a crop of the wrong size.
        ASSERT_EQ(crop.size(), c.size);
        // A 32-bit crop can carry the alpha that pixels beyond the picture need.
        EXPECT_EQ(crop.depth(), 32);
        for (int y = 0; y < crop.height(); ++y)
            for (int x = 0; x < crop.width(); ++x) {
                // The picture pixel this crop pixel should show. It can be negative or past the
                // edges for the rows that reach outside.
                const QPoint at = c.origin + QPoint(x, y);
                if (picture.rect().contains(at)) {
                    // ORing in 0xFF000000 compares colour only. The crop's alpha byte is ignored
                    // here, while the RGB32 source always reads back opaque.
                    ASSERT_EQ(crop.pixel(x, y) | 0xFF000000u, picture.pixel(at)) << x << "," << y;
                } else {
                    // Any crop pixel with no picture pixel behind it must be fully transparent,
                    // whatever its colour bytes.
                    ASSERT_EQ(qAlpha(crop.pixel(x, y)), 0) << x << "," << y;
                }
            }
        // The x of -1 marks rows with no point beyond the picture.
        if (c.transparentAt.x() >= 0) {
            EXPECT_EQ(qAlpha(crop.pixel(c.transparentAt)), 0);
        }
    }
    // A null picture yields a null crop even for an ordinary area.
    EXPECT_TRUE(CropExport::cropPicture(QImage(), QRectF(0, 0, 5, 5)).isNull());
}

TEST(CropPictureTest, ATurnedPictureIsCroppedInItsNewPixels)
{
    ImageDocument document;
    const QImage source = placePicture(40, 30);
    document.setPicture(source);
    // Turning right swaps the sides, so the 40 × 30 source becomes 30 × 40.
    document.turn(ImageDocument::Turn::RotateRight);
    ASSERT_EQ(document.wholePicture().size(), QSize(30, 40));
    // The turned picture's top-right 5 x 3 pixels are the source's top-left column strip.
    const QImage crop = CropExport::cropPicture(document.wholePicture(), QRectF(25, 0, 5, 3));
    ASSERT_EQ(crop.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Turned (tx, ty) shows source (ty, h - 1 - tx).
            const int tx = 25 + x;
            const int ty = y;
            // Example: crop (0, 0) is turned (25, 0) and must be source (0, 29 - 25) = (0, 4).
            // Here 29 is both the source's last row and the turned picture's last column.
            EXPECT_EQ(crop.pixel(x, y), source.pixel(ty, 29 - tx)) << x << "," << y;
        }

    // The flip mirrors the turned picture, so its left strip at x = 0..4 shows turned x = 29..25.
    // Flipped (0, 0) therefore equals crop (4, 0), and flipped (4, 2) equals crop (0, 2).
    document.turn(ImageDocument::Turn::FlipHorizontal);
    const QImage flipped = CropExport::cropPicture(document.wholePicture(), QRectF(0, 0, 5, 3));
    EXPECT_EQ(flipped.pixel(0, 0), crop.pixel(4, 0));
    EXPECT_EQ(flipped.pixel(4, 2), crop.pixel(0, 2));
}

// --- Files ------------------------------------------------------------------------------------

using namespace readback;

// Shares one temporary folder, one document and the path of the last imported copy across a test's
// steps.
class CropExportTest : public testing::Test {
protected:
    // ASSERT in SetUp stops the test before any file is written when the folder could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A copy of a fixture in the test's folder, imported into the document.
    void importCopy(const char* fixture)
    {
        source = dir.filePath(QStringLiteral("source-") + QString::fromLatin1(fixture));
        // QFile::copy does not overwrite. The same fixture is imported several times in one test,
        // so the earlier copy is removed first.
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(testenv::fixture(QString::fromLatin1(fixture)), source));
        // Importing the copy, not the fixture, lets tests delete the source afterwards without
        // touching the fixtures.
        ASSERT_TRUE(document.import(source));
    }

    QTemporaryDir dir;
    ImageDocument document;
    QString source;
};

// One export: source fixture, format, resolution and area, and a check run on the written file
// with the document it came from.
struct WriteCase {
    const char* fixture;
    CropExport::Format format;
    double ppi;
    QRectF area;
    std::function<void(const QString& written, const ImageDocument& document)> check;
};

TEST_F(CropExportTest, EachFormatWritesTheCropWithWhatTheFormatCarries)
{
    const WriteCase cases[] = {
        {"png_rgba_icc_exif_144dpi.png", CropExport::Format::Png, 300, QRectF(100, 50, 200, 150),
         [](const QString& written, const ImageDocument& d) {
             const QImage back(written, "PNG");
             ASSERT_EQ(back.size(), QSize(200, 150));
             const QImage expected = d.wholePicture().copy(100, 50, 200, 150);
             // Both sides are converted to ARGB32 so a difference in stored format cannot fail the
             // comparison. Only the one pixel (17, 33) is compared.
             EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32).pixel(17, 33),
                       expected.convertToFormat(QImage::Format_ARGB32).pixel(17, 33));
         }},
        {"jpeg_sony_dsc-hx5v_gps.jpg", CropExport::Format::Jpeg, 326.7, QRectF(10, 10, 100, 80),
         [](const QString& written, const ImageDocument&) {
             // In the JFIF header, unit 1 is dots per inch. 326.7 ppi is expected as 326, so the
             // density is truncated, and the 0.5 ppi case expects 1 rather than 0.
             const JfifDensity d = readJfifDensity(written);
             ASSERT_TRUE(d.read);
             EXPECT_EQ(d.unit, 1);
             EXPECT_EQ(d.x, 326);
             EXPECT_EQ(d.y, 326);
             EXPECT_EQ(QImage(written).size(), QSize(100, 80));
         }},
        {"jpeg_sony_dsc-hx5v_gps.jpg", CropExport::Format::Jpeg, 0.5, QRectF(0, 0, 8, 8),
         [](const QString& written, const ImageDocument&) { EXPECT_EQ(readJfifDensity(written).x, 1); }},
        {"tiff_rgb8_icc_srgb_96dpi.tif", CropExport::Format::Tiff, 300, QRectF(8, 8, 64, 32),
         [](const QString& written, const ImageDocument& d) {
             const TiffFacts f = readTiff(written);
             ASSERT_TRUE(f.opened);
             EXPECT_EQ(f.samples, 3);
             EXPECT_EQ(f.bits, 8);
             EXPECT_EQ(f.width, 64);
             EXPECT_EQ(f.height, 32);
             // Unlike JPEG density, the TIFF resolution is a rational, so 300 comes back exactly
             // and 72.1 keeps its fraction as a float.
             EXPECT_FLOAT_EQ(f.xResolution, 300.0f);
             EXPECT_FLOAT_EQ(f.yResolution, 300.0f);
             // The written profile must equal the one the import stored in the document's facts.
             EXPECT_EQ(f.profile, d.facts().colorProfile);
         }},
        {"tiff_bilevel_300dpi.tif", CropExport::Format::Tiff, 72.1, QRectF(0, 0, 100, 50),
         [](const QString& written, const ImageDocument&) {
             const TiffFacts f = readTiff(written);
             ASSERT_TRUE(f.opened);
             // A bilevel source stays one sample of one bit.
             EXPECT_EQ(f.samples, 1);
             EXPECT_EQ(f.bits, 1);
             EXPECT_FLOAT_EQ(f.xResolution, static_cast<float>(72.1));
         }},
        {"tiff_gray8_125dpi.tif", CropExport::Format::Tiff, 125, QRectF(0, 0, 30, 20),
         [](const QString& written, const ImageDocument&) {
             const TiffFacts f = readTiff(written);
             EXPECT_EQ(f.samples, 1);
             EXPECT_EQ(f.bits, 8);
         }},
        {"png_gray_alpha_72dpi.png", CropExport::Format::GreyTiff, 200, QRectF(1, 1, 6, 10),
         [](const QString& written, const ImageDocument&) {
             // GreyTiff from a grey-with-alpha PNG writes one 8-bit sample and no colour profile.
             const TiffFacts f = readTiff(written);
             ASSERT_TRUE(f.opened);
             EXPECT_EQ(f.samples, 1);
             EXPECT_EQ(f.bits, 8);
             EXPECT_EQ(f.width, 6);
             EXPECT_EQ(f.height, 10);
             EXPECT_FLOAT_EQ(f.xResolution, 200.0f);
             EXPECT_TRUE(f.profile.isEmpty());
         }},
        {"jpeg_sony_dsc-hx5v_gps.jpg", CropExport::Format::SourceType, 300, QRectF(10, 10, 100, 100),
         [](const QString& written, const ImageDocument&) {
             QFile f(written);
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             // 0xFF 0xD8 is the JPEG start-of-image marker. The file is named .out, so the type
             // comes from the source's facts.
             EXPECT_EQ(f.read(2), QByteArray("\xFF\xD8", 2)) << "written as the source's type";
             // SourceType keeps the camera's Exif, GPS and model included.
             EXPECT_FALSE(exifValue(written, "Exif.GPSInfo.GPSLatitude").isEmpty());
             EXPECT_EQ(exifValue(written, "Exif.Image.Model"), QStringLiteral("DSC-HX5V"));
             EXPECT_EQ(QImage(written).size(), QSize(100, 100));
         }},
    };
    // Numbers the targets so that no case writes over another and each trace names its case.
    int n = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " case " + std::to_string(n));
        importCopy(c.fixture);
        const QString target = dir.filePath(QStringLiteral("crop-%1.out").arg(n++));
        // The export gets the document, not a picture, so the crop is taken from the document's
        // current picture and facts.
        const CropExport::Result r = CropExport::exportCrop(document, c.area, c.format, c.ppi, target);
        ASSERT_TRUE(r.written) << r.error.toStdString();
        EXPECT_EQ(r.file, target);
        EXPECT_TRUE(r.error.isEmpty());
        c.check(target, document);
    }
}

TEST_F(CropExportTest, TheSourcesFactsAreKeptAfterTheSourceFileIsGone)
{
    importCopy("jpeg_sony_dsc-hx5v_gps.jpg");
    // With the source gone, GPS Exif in the output can only come from what the import kept in the
    // document.
    ASSERT_TRUE(QFile::remove(source));
    const QString jpeg = dir.filePath(QStringLiteral("after.jpg"));
    ASSERT_TRUE(CropExport::exportCrop(document, QRectF(0, 0, 50, 50), CropExport::Format::SourceType, 300, jpeg).written);
    EXPECT_FALSE(exifValue(jpeg, "Exif.GPSInfo.GPSLatitude").isEmpty());

    importCopy("tiff_rgb8_icc_srgb_96dpi.tif");
    // Taken before the source is removed, to compare with the TIFF written afterwards.
    const QByteArray profile = document.facts().colorProfile;
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_TRUE(QFile::remove(source));
    const QString tiff = dir.filePath(QStringLiteral("after.tif"));
    ASSERT_TRUE(CropExport::exportCrop(document, QRectF(0, 0, 50, 50), CropExport::Format::Tiff, 300, tiff).written);
    EXPECT_EQ(readTiff(tiff).profile, profile);
}

TEST_F(CropExportTest, AFailureSaysWhatFailedAndLeavesTheTargetAsItWas)
{
    importCopy("jpeg_sony_dsc-hx5v_gps.jpg");
    const QRectF area(0, 0, 20, 20);
    // The folder "missing" is never created, so each writer must fail to open the target.
    const QString missing = dir.filePath(QStringLiteral("missing/crop.out"));
    for (const CropExport::Format format : {CropExport::Format::Png, CropExport::Format::Jpeg, CropExport::Format::Tiff,
                                            CropExport::Format::GreyTiff, CropExport::Format::SourceType}) {
        SCOPED_TRACE(static_cast<int>(format));
        const CropExport::Result r = CropExport::exportCrop(document, area, format, 300, missing);
        EXPECT_FALSE(r.written);
        EXPECT_FALSE(r.error.isEmpty()) << "the writer's own words come back";
        // A failing writer must not leave even a partial file at the target.
        EXPECT_FALSE(QFile::exists(missing));
    }

    const QString existing = dir.filePath(QStringLiteral("existing.out"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious bytes");
    file.close();
    // The hash taken before the attempts; every later failure targets this file and must leave it
    // unchanged.
    const QByteArray before = fileHash(existing);

    // A type that the image writer does not know.
    SourceFacts facts = document.facts();
    // An empty type identifier leaves SourceType with no writer to choose.
    facts.typeIdentifier.clear();
    document.setFacts(facts);
    CropExport::Result r = CropExport::exportCrop(document, area, CropExport::Format::SourceType, 300, existing);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.isEmpty());

    // A source profile that is no ICC profile is not silently dropped.
    facts.colorProfile = QByteArray("not a profile");
    document.setFacts(facts);
    r = CropExport::exportCrop(document, area, CropExport::Format::Tiff, 300, existing);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.contains(QStringLiteral("profile"))) << r.error.toStdString();

    // No crop at all.
    r = CropExport::write(document, QImage(), CropExport::Format::Png, 300, existing);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.isEmpty());
    // A 0.5 × 0.5 area is under one pixel, so no crop is made and the export must fail.
    r = CropExport::exportCrop(document, QRectF(0, 0, 0.5, 0.5), CropExport::Format::Png, 300, existing);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.isEmpty());

    EXPECT_EQ(fileHash(existing), before);
    // The two files are the imported source copy and existing.out. Any third file would be a
    // leftover temporary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}

TEST(CropExportFormatTest, TheSourceChoosesTheFormat)
{
    // Source flags and colour model, with the format each chooser is expected to pick.
    struct Case {
        bool tiff, jpeg, png;
        const char* model;
        CropExport::Format selection, sourceType;
    };
    // In these rows, selectionFormat follows the container: TIFF gives Tiff, PNG gives Png, and
    // JPEG or none gives Jpeg. sourceTypeFormat gives GreyTiff for Monochrome and SourceType
    // otherwise.
    const Case cases[] = {
        {true, false, false, "RGB", CropExport::Format::Tiff, CropExport::Format::SourceType},
        {true, false, false, "Monochrome", CropExport::Format::Tiff, CropExport::Format::GreyTiff},
        {false, false, true, "RGB", CropExport::Format::Png, CropExport::Format::SourceType},
        {false, true, false, "Monochrome", CropExport::Format::Jpeg, CropExport::Format::GreyTiff},
        {false, false, false, "CMYK", CropExport::Format::Jpeg, CropExport::Format::SourceType},
    };
    for (const Case& c : cases) {
        // A fresh SourceFacts per row, so only the fields set below differ from the defaults.
        SourceFacts facts;
        facts.tiff = c.tiff;
        facts.jpeg = c.jpeg;
        facts.png = c.png;
        facts.colorModel = QString::fromLatin1(c.model);
        EXPECT_EQ(CropExport::selectionFormat(facts), c.selection);
        EXPECT_EQ(CropExport::sourceTypeFormat(facts), c.sourceType);
    }
}

} // namespace
