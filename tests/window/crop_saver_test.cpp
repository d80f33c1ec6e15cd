// Building the crop and saving it: PNG, JPEG and TIFF through Save Selection As, the source's type
// with its metadata through the image writer, greyscale TIFF, the save dialog, and failures.
// Every file written is read back with an independent reader (Qt, libjpeg, libtiff, exiv2).
#include "canvas/CanvasTestSupport.h"
#include "window/CropSaver.h"
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "document/CropExport.h"
#include "platform/base/Localization.h"
#include "platform/shell/FileDialogs.h"
#include "services/FileTypes1.h"
#include "support/ReadBack.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace readback;

// Both images are converted to RGB32 first, so alpha and storage format play no part and only the
// colour channels are compared. The result is the mean absolute difference per channel, from 0 to
// 255. For example, in a 2 x 1 pair that differs only by 30 in one pixel's red, the result is 30 /
// (3 * 2) = 5.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // A size mismatch returns a huge value instead of comparing, so any EXPECT_LT threshold used
    // by the tests fails for a crop of the wrong size.
    if (x.size() != y.size()) return 1e9;
    double sum = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Each pixel contributes three channel differences, hence the factor 3 in the divisor.
    return sum / (3.0 * x.width() * x.height());
}

// --- Fixture ----------------------------------------------------------------------------------

class CropSaveTest : public testing::Test {
protected:
    // The dialog answerer records every request and returns whatever `answer` holds at the time of
    // the call. Each test therefore sets `answer` before calling a save, and an empty answer acts
    // as a cancelled dialog. The recorded message boxes are cleared so that every test starts with
    // none.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testenv::recorded().clear();
        platform::FileDialogs::setAnswerer([this](const platform::FileDialogRequest& request) {
            requests << request;
            return answer;
        });
    }
    // The answerer and any forced language are removed so that they cannot leak into the next
    // test.
    void TearDown() override
    {
        platform::FileDialogs::setAnswerer(nullptr);
        platform::Localization::setForcedLanguage(QString());
    }

    // A canvas the size of the picture, so that canvas points are picture pixels.
    KuvaMittaKangas* open(const QString& path)
    {
        // A file Qt cannot read falls back to a 760 x 480 canvas. Otherwise the canvas takes the
        // picture's size, so crop corners given to select() are picture pixels.
        const QImage probe(path);
        const int w = probe.isNull() ? 760 : probe.width();
        const int h = probe.isNull() ? 480 : probe.height();
        // The old saver is dropped before the host is replaced, because each CropSaver is given
        // the host's document and must not outlive it.
        saver.reset();
        host = std::make_unique<canvastest::Host>(w, h);
        saver = std::make_unique<CropSaver>(host->document.get());
        KuvaMittaKangas* canvas = host->canvas;
        canvas->TuoKuva(path);
        // An empty whole picture means the import failed, and the path is printed so the failing
        // fixture can be identified.
        EXPECT_FALSE(canvas->document()->wholePicture().isNull()) << path.toStdString();
        host->render();
        return canvas;
    }

    // Changes the source's facts that the document keeps for the writers.
    static void editFacts(KuvaMittaKangas* canvas, const std::function<void(SourceFacts&)>& edit)
    {
        // The facts are copied, edited and set back as a whole, because the document exposes them
        // only by value.
        SourceFacts facts = canvas->document()->facts();
        edit(facts);
        canvas->document()->setFacts(facts);
    }

    // The last two arguments are the opposite corner, not a size: (100, 50, 300, 250) selects 200
    // x 200. Edit mode is switched on after the corners are set.
    static void select(KuvaMittaKangas* canvas, int xa, int ya, int xy, int yy)
    {
        canvas->setCropCorners(xa, ya, xy, yy);
        canvas->setEditoiRajausta(true);
    }

    QString target(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<canvastest::Host> host;
    std::unique_ptr<CropSaver> saver;
    // Returned by every dialog the saver opens until a test changes it.
    QString answer;
    // Accumulates across calls within a test, which is why loops clear it or read only the last
    // entry.
    QList<platform::FileDialogRequest> requests;
};

TEST_F(CropSaveTest, APngSourceIsSavedAsPngWithTheCropsPixels)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("png_rgba_icc_exif_144dpi.png")));
    // The pixel mapping of the crop below relies on tyhjaLeveys being 0 for this canvas.
    ASSERT_EQ(canvas->tyhjaLeveys(), 0);
    select(canvas, 100, 50, 300, 250);
    saver->TeeRajattuKuva();
    // Corners (100, 50) and (300, 250) give a 200 x 200 crop.
    ASSERT_EQ(saver->RajattuKuva().size(), QSize(200, 200));
    ASSERT_TRUE(saver->TiffKuvaRajattu());
    // Equal cache keys show that the TIFF holder's picture and RajattuKuva share the same image
    // data rather than holding two separate crops.
    EXPECT_EQ(saver->TiffKuvaRajattu()->pict.cacheKey(), saver->RajattuKuva().cacheKey());

    // Whatever name the user types, a PNG source is written as PNG, under a name that says so.
    answer = target(QStringLiteral("crop.jpg"));
    saver->ExportRajattuKuva();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].suggestedName, QStringLiteral("Untitled.png"));
    EXPECT_EQ(requests[0].suffixes, QStringList{QStringLiteral("png")});
    // The typed JPEG name must not be used. The file written is crop.png, so `answer` is
    // re-pointed there for the reads below.
    EXPECT_FALSE(QFile::exists(answer));
    answer = target(QStringLiteral("crop.png"));
    EXPECT_EQ(requests[0].title, QStringLiteral("Save"));
    EXPECT_EQ(requests[0].prompt, QStringLiteral("Save"));
    EXPECT_EQ(requests[0].filter.name, FileTypes1::Kuvatiedosto().name);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());

    QFile written(answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The leading signature is checked, not the name, so the contents are proved to be PNG.
    EXPECT_EQ(written.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage back(answer);
    // The expected pixels are cut by Qt from the same fixture at the same rectangle. Both sides
    // are compared in ARGB32, and exact equality holds because PNG is lossless.
    const QImage expected = QImage(testenv::fixture(QStringLiteral("png_rgba_icc_exif_144dpi.png"))).copy(100, 50, 200, 200);
    ASSERT_EQ(back.size(), QSize(200, 200));
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(CropSaveTest, AJpegSourceIsSavedAsJpegWithTheTruncatedPpiAsDensity)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    // A fractional ppi is set so the test can check that it reaches the JFIF density truncated:
    // 326.7 becomes 326.
    canvas->document()->setResolution(326.7);
    select(canvas, 200, 100, 500, 400);
    saver->TeeRajattuKuva();
    answer = target(QStringLiteral("crop"));
    saver->ExportRajattuKuva();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].suggestedName, QStringLiteral("Untitled.jpg"));
    // A name typed without an extension gets the format's.
    answer = target(QStringLiteral("crop.jpg"));

    const JfifDensity density = readJfifDensity(answer);
    ASSERT_TRUE(density.read);
    EXPECT_TRUE(density.jfif);
    // JFIF density unit 1 means dots per inch.
    EXPECT_EQ(density.unit, 1);
    EXPECT_EQ(density.x, 326);
    EXPECT_EQ(density.y, 326);
    const QImage back(answer, "JPEG");
    const QImage expected = QImage(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"))).copy(200, 100, 300, 300);
    // JPEG is lossy, so a small mean difference is allowed instead of equality.
    EXPECT_LT(meanDifference(back, expected), 2.0);
}

TEST_F(CropSaveTest, OtherSourcesAreSavedAsJpegAndTheDensityStaysInItsField)
{
    struct Case {
        double ppi;
        int density;
    };
    // Zero, negative and NaN ppi all come out as density 1. A ppi of 100000 is clamped to 65535,
    // the largest value of the 16-bit JFIF density field.
    const Case cases[] = {{0.0, 1}, {-5.0, 1}, {100000.0, 65535}, {std::nan(""), 1}};
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("gif_logo_transparent.gif")));
    select(canvas, 10, 10, 100, 100);
    saver->TeeRajattuKuva();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppi);
        canvas->document()->setResolution(c.ppi);
        // The same target is overwritten on each pass, and requests.last() is read because
        // requests accumulate across the loop.
        answer = target(QStringLiteral("gif-crop.jpg"));
        saver->ExportRajattuKuva();
        EXPECT_EQ(requests.last().suggestedName, QStringLiteral("Untitled.jpg"));
        const JfifDensity density = readJfifDensity(answer);
        EXPECT_TRUE(density.read);
        EXPECT_EQ(density.x, c.density);
    }
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
}

TEST_F(CropSaveTest, TiffSourcesKeepTheirSampleLayoutAndProfileAtThePpi)
{
    struct Case {
        const char* fixture;
        int samples, bits;
        bool profile;
    };
    // The bilevel and 8-bit grey sources keep their layout, while the 16-bit RGB source is written
    // with 8 bits per sample. Only the source with an sRGB profile carries a profile into its
    // crop.
    const Case cases[] = {
        {"tiff_bilevel_300dpi.tif", 1, 1, false},
        {"tiff_gray8_125dpi.tif", 1, 8, false},
        {"tiff_rgb8_icc_srgb_96dpi.tif", 3, 8, true},
        {"tiff_rgb16_deflate_72dpi.tif", 3, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // open() does not clear earlier requests, so they are cleared here to keep requests[0]
        // this case's dialog.
        requests.clear();
        KuvaMittaKangas* canvas = open(testenv::fixture(QString::fromLatin1(c.fixture)));
        canvas->document()->setResolution(300.0);
        // Corners (10, 12) and (40, 32) give the 30 x 20 checked below.
        select(canvas, 10, 12, 40, 32);
        saver->TeeRajattuKuva();
        answer = target(QString::fromLatin1(c.fixture) + QStringLiteral("-crop.tif"));
        saver->TallennaTiffKuva();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].suggestedName, QStringLiteral("Untitled.tif"));
        EXPECT_EQ(requests[0].filter.name, FileTypes1::ImageXTiff().name);

        const TiffFacts f = readTiff(answer);
        ASSERT_TRUE(f.opened);
        EXPECT_EQ(f.width, 30);
        EXPECT_EQ(f.height, 20);
        EXPECT_EQ(f.samples, c.samples);
        EXPECT_EQ(f.bits, c.bits);
        // The ppi of 300 set on the document replaces each fixture's own resolution.
        EXPECT_FLOAT_EQ(f.xResolution, 300.0f);
        EXPECT_FLOAT_EQ(f.yResolution, 300.0f);
        EXPECT_EQ(!f.profile.isEmpty(), c.profile);
        if (c.profile) {
            // The embedded profile must be byte-identical to the one the canvas reports.
            EXPECT_EQ(f.profile, canvas->ColorProfiili());
        }
        EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
    }
}

TEST_F(CropSaveTest, ATypedPpiReachesTheTiffAsSinglePrecision)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    canvas->document()->setResolution(72.1);
    select(canvas, 10, 10, 60, 60);
    saver->TeeRajattuKuva();
    answer = target(QStringLiteral("typed.tif"));
    saver->TallennaTiffKuva();
    const TiffFacts f = readTiff(answer);
    // The resolution is compared exactly with the float nearest 72.1. This shows the ppi is
    // narrowed to single precision and not rounded to a whole number.
    EXPECT_EQ(f.xResolution, 72.1f);
    EXPECT_EQ(f.yResolution, 72.1f);
}

TEST_F(CropSaveTest, ThePicturesPixelsAreCroppedFromTheTiffSource)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    select(canvas, 20, 30, 100, 90);
    saver->TeeRajattuKuva();
    answer = target(QStringLiteral("pixels.tif"));
    saver->TallennaTiffKuva();
    const QImage back(answer);
    // The expected pixels come from the document's decoded picture, so the tight tolerance
    // measures only the crop-and-write path.
    const QImage expected = canvas->document()->wholePicture().copy(20, 30, 80, 60);
    EXPECT_EQ(back.size(), QSize(80, 60));
    EXPECT_LT(meanDifference(back, expected), 0.01);
}

TEST_F(CropSaveTest, TheImageWriterKeepsTheSourcesExifAndGps)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    canvas->document()->setResolution(600.0);
    select(canvas, 100, 100, 400, 300);
    saver->TeeRajattuKuva();
    answer = target(QStringLiteral("camera.jpg"));
    // The image writer path writes the source's own type and carries the source's metadata.
    saver->ExportRajattuCGImageKuva();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].suggestedName, QStringLiteral("Untitled.jpg"));
    EXPECT_EQ(requests[0].filter.name, FileTypes1::Kuvatiedosto().name);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());

    const QImage back(answer, "JPEG");
    // Corners (100, 100) and (400, 300) give 300 x 200.
    EXPECT_EQ(back.size(), QSize(300, 200));
    EXPECT_EQ(exifValue(answer, "Exif.Image.Model"), QStringLiteral("DSC-HX5V"));
    EXPECT_FALSE(exifValue(answer, "Exif.GPSInfo.GPSLatitude").isEmpty());
    // GPS latitude and exposure time must match the source's values exactly, not merely be
    // present.
    EXPECT_EQ(exifValue(answer, "Exif.GPSInfo.GPSLatitude"),
              exifValue(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")), "Exif.GPSInfo.GPSLatitude"));
    EXPECT_EQ(exifValue(answer, "Exif.Photo.ExposureTime"),
              exifValue(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")), "Exif.Photo.ExposureTime"));
    // The ppi is not passed to the image writer.
    EXPECT_NE(readJfifDensity(answer).x, 600);
}

TEST_F(CropSaveTest, GreySourcesAreSavedAsGreyTiffAtThePpi)
{
    struct Case {
        const char* fixture;
        int bits;
    };
    const Case cases[] = {
        {"tiff_gray8_125dpi.tif", 8},
        {"png_gray_alpha_72dpi.png", 8},
        {"tiff_bilevel_300dpi.tif", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        requests.clear();
        KuvaMittaKangas* canvas = open(testenv::fixture(QString::fromLatin1(c.fixture)));
        ASSERT_EQ(canvas->varitila(), QStringLiteral("Monochrome"));
        canvas->document()->setResolution(200.0);
        // Corners (1, 1) and (7, 11) give 6 x 10.
        select(canvas, 1, 1, 7, 11);
        saver->TeeRajattuKuva();
        answer = target(QString::fromLatin1(c.fixture) + QStringLiteral("-grey.png"));
        saver->ExportRajattuCGImageKuva();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].suggestedName, QStringLiteral("Untitled.tif"));
        // TIFF data under a name that says so.
        EXPECT_FALSE(QFile::exists(answer));
        // The typed .png name is replaced, and the grey TIFF lands under .tif.
        answer = target(QString::fromLatin1(c.fixture) + QStringLiteral("-grey.tif"));
        const TiffFacts f = readTiff(answer);
        ASSERT_TRUE(f.opened);
        EXPECT_EQ(f.samples, 1);
        EXPECT_EQ(f.bits, c.bits);
        EXPECT_EQ(f.width, 6);
        EXPECT_EQ(f.height, 10);
        EXPECT_FLOAT_EQ(f.xResolution, 200.0f);
        EXPECT_TRUE(f.profile.isEmpty());
        EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
    }
}

TEST_F(CropSaveTest, ACancelledDialogWritesNothing)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    select(canvas, 10, 10, 60, 60);
    saver->TeeRajattuKuva();
    // An empty answer makes each of the three dialogs return nothing. All three are still asked,
    // but nothing is written and no message appears.
    answer.clear();
    saver->TallennaTiffKuva();
    saver->ExportRajattuKuva();
    saver->ExportRajattuCGImageKuva();
    EXPECT_EQ(requests.size(), 3);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
}

TEST_F(CropSaveTest, TheCropBeyondThePictureIsTransparentOrWhiteInAJpeg)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    // Edges moved past the picture's right and bottom ends in an edit.
    select(canvas, 630, 447, 830, 647);
    saver->TeeRajattuKuva();
    ASSERT_EQ(saver->RajattuKuva().size(), QSize(200, 200));
    // Crop pixel (150, 150), canvas point (780, 597), is expected to be fully transparent.
    EXPECT_EQ(qAlpha(saver->RajattuKuva().pixel(150, 150)), 0);
    EXPECT_EQ(saver->RajattuKuva().pixelColor(50, 50).rgb(), canvas->document()->wholePicture().pixelColor(680, 497).rgb());
    answer = target(QStringLiteral("beyond.jpg"));
    saver->ExportRajattuKuva();
    const QImage back(answer, "JPEG");
    ASSERT_EQ(back.size(), QSize(200, 200));
    // JPEG has no alpha, so the transparent area must come out near white (grey level at least
    // 250), including the far corner.
    EXPECT_GE(qGray(back.pixel(150, 150)), 250);
    EXPECT_GE(qGray(back.pixel(199, 199)), 250);
}

TEST_F(CropSaveTest, AFailedBuildLeavesNoCropToSave)
{
    // A 10 x 10 picture drawn 480 x 480: a crop 20 points wide is less than one picture pixel.
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(target(QStringLiteral("small.png"))));
    saver.reset();
    host = std::make_unique<canvastest::Host>(760, 480);
    saver = std::make_unique<CropSaver>(host->document.get());
    KuvaMittaKangas* canvas = host->canvas;
    canvas->TuoKuva(target(QStringLiteral("small.png")));
    host->render();
    select(canvas, 100, 100, 300, 300);
    saver->TeeRajattuKuva();
    // A 200-point selection still covers a few picture pixels, so this crop is built.
    ASSERT_FALSE(saver->RajattuKuva().isNull());

    select(canvas, 100, 100, 120, 120);
    saver->TeeRajattuKuva();
    // After a failed build the earlier crop is not kept. RajattuKuva becomes null, and the TIFF
    // holder still exists but holds a null picture.
    EXPECT_TRUE(saver->RajattuKuva().isNull());
    ASSERT_TRUE(saver->TiffKuvaRajattu());
    EXPECT_TRUE(saver->TiffKuvaRajattu()->pict.isNull());
    answer = target(QStringLiteral("previous.png"));
    saver->ExportRajattuKuva();
    saver->TallennaTiffKuva();
    saver->ExportRajattuCGImageKuva();
    // With no crop, none of the three saves opens a dialog, writes anything or shows a message.
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());

    // A grey source without a crop ends with the nil-object message, before any dialog.
    editFacts(canvas, [](SourceFacts& f) { f.colorModel = QStringLiteral("Monochrome"); });
    saver->ExportRajattuCGImageKuva();
    // For a Monochrome source the image writer path reports this exact text instead of returning
    // silently, and still before any dialog.
    EXPECT_EQ(testenv::recorded().messageBoxes, QStringList{QStringLiteral("Error NoE ExRaCGImKu")});
    EXPECT_TRUE(requests.isEmpty());

    // A crop too large to be made is a failed build too.
    testenv::recorded().clear();
    // Corners this far apart make a crop too large to allocate, and the build fails quietly.
    select(canvas, 100, 100, 2000000000, 2000000000);
    saver->TeeRajattuKuva();
    EXPECT_TRUE(saver->RajattuKuva().isNull());
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
}

TEST_F(CropSaveTest, AFailedWriteIsReportedAndLeavesTheTargetAsItWas)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    select(canvas, 10, 10, 110, 110);
    saver->TeeRajattuKuva();

    // A "folder" that is a regular file, and a target that is a folder.
    QFile plain(target(QStringLiteral("plain-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("x");
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a-folder.jpg")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a-folder.tif")));
    // The first bad target sits under a regular file used as a folder, and the second is itself a
    // folder.
    for (const QString& bad : {target(QStringLiteral("plain-file/crop.jpg")), target(QStringLiteral("a-folder.jpg"))}) {
        SCOPED_TRACE(bad.toStdString());
        testenv::recorded().clear();
        answer = bad;
        saver->ExportRajattuKuva();
        saver->ExportRajattuCGImageKuva();
        // samplesPerPixel is set to 3 before the TIFF save in every pass.
        editFacts(canvas, [](SourceFacts& f) { f.samplesPerPixel = 3; });
        // The TIFF writer's file ends in ".tif".
        QString badTiff = bad;
        // The TIFF save is aimed at the matching .tif target: plain-file/crop.tif in the first
        // pass and the a-folder.tif directory in the second.
        badTiff.replace(QStringLiteral(".jpg"), QStringLiteral(".tif"));
        answer = badTiff;
        saver->TallennaTiffKuva();
        const QString name = QFileInfo(badTiff).fileName();
        // Only the TIFF message includes the file name.
        EXPECT_EQ(testenv::recorded().messageBoxes,
                  (QStringList{QStringLiteral("Failed to write the file."), QStringLiteral("Failed to write the file."),
                               QStringLiteral("Failed to write tiff file ") + name}));
        // Under each fixed text, the writer's own words say what failed.
        ASSERT_EQ(testenv::recorded().messageDetails.size(), 3);
        for (const QString& detail : testenv::recorded().messageDetails) EXPECT_FALSE(detail.isEmpty());
    }
    // The failed writes must not replace either folder with a file.
    EXPECT_TRUE(QFileInfo(target(QStringLiteral("a-folder.jpg"))).isDir());
    EXPECT_TRUE(QFileInfo(target(QStringLiteral("a-folder.tif"))).isDir());
    // fileHash is compared with a SHA-256 of "x", so the regular file used as a folder kept its
    // single byte.
    EXPECT_EQ(fileHash(target(QStringLiteral("plain-file"))), QCryptographicHash::hash("x", QCryptographicHash::Sha256));

    // An existing file survives a write that fails: an unknown type for the image writer, and a
    // source profile that is no ICC profile for the TIFF writer.
    const QString existing = target(QStringLiteral("existing.jpg"));
    const QString existingTiff = target(QStringLiteral("existing.tif"));
    for (const QString& path : {existing, existingTiff}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious bytes");
    }
    const QByteArray before = fileHash(existing);
    testenv::recorded().clear();
    answer = existing;
    // An empty type identifier makes the image writer fail on this existing target.
    editFacts(canvas, [](SourceFacts& f) { f.typeIdentifier.clear(); });
    saver->ExportRajattuCGImageKuva();
    // A profile that is not ICC makes the TIFF writer fail; the second detail must say so.
    editFacts(canvas, [](SourceFacts& f) { f.colorProfile = QByteArray("not a profile"); });
    answer = existingTiff;
    saver->TallennaTiffKuva();
    EXPECT_EQ(testenv::recorded().messageBoxes,
              (QStringList{QStringLiteral("Failed to write the file."), QStringLiteral("Failed to write tiff file existing.tif")}));
    ASSERT_EQ(testenv::recorded().messageDetails.size(), 2);
    EXPECT_TRUE(testenv::recorded().messageDetails[1].contains(QStringLiteral("profile")));
    // Both files were written with the same bytes, so one hash checks both.
    EXPECT_EQ(fileHash(existing), before);
    EXPECT_EQ(fileHash(existingTiff), before);
    // Only existing.jpg, existing.tif and plain-file may remain, which shows no temporary file
    // from the failed writes is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file is left behind";
}

// The written file's name ends in the extension of what it holds: a name typed without one gets
// it, and a typed extension of another picture format is replaced.
TEST_F(CropSaveTest, TheWrittenNameSaysWhatTheFileHolds)
{
    // Each case names the source, the save path, the typed name, the suggested name, the name
    // actually written and the expected leading bytes.
    enum class Writer { SaveSelection, Tiff, ImageWriter };
    struct Case {
        const char* fixture;
        Writer writer;
        const char* typed;
        const char* suggested;
        const char* written;
        QByteArray magic;
    };
    // An extension naming another picture format is replaced (x.png to x.jpg). The same format in
    // another spelling or case is kept (kept.JPEG, g.tiff). An unrecognised suffix such as "v1.2"
    // gets the extension appended.
    const QByteArray jpeg("\xff\xd8\xff", 3);
    const QByteArray png("\x89PNG", 4);
    // fromRawData with an explicit size keeps the embedded NUL, which a plain C-string constructor
    // would stop at. The two arrays cover both TIFF byte orders.
    const QByteArray tiff = QByteArray::fromRawData("II*\0", 4);
    const QByteArray tiffBig = QByteArray::fromRawData("MM\0*", 4);
    // The image writer follows the source's type: the GIF stays GIF, and the grey PNG becomes TIFF
    // whatever was typed.
    const Case cases[] = {
        {"jpeg_sony_dsc-hx5v_gps.jpg", Writer::SaveSelection, "x.png", "Untitled.jpg", "x.jpg", jpeg},
        {"jpeg_sony_dsc-hx5v_gps.jpg", Writer::SaveSelection, "kept.JPEG", "Untitled.jpg", "kept.JPEG", jpeg},
        {"jpeg_sony_dsc-hx5v_gps.jpg", Writer::SaveSelection, "v1.2", "Untitled.jpg", "v1.2.jpg", jpeg},
        {"png_rgba_icc_exif_144dpi.png", Writer::SaveSelection, "p", "Untitled.png", "p.png", png},
        {"tiff_rgb8_icc_srgb_96dpi.tif", Writer::Tiff, "Untitled", "Untitled.tif", "Untitled.tif", QByteArray()},
        {"tiff_rgb8_icc_srgb_96dpi.tif", Writer::Tiff, "t.jpg", "Untitled.tif", "t.tif", QByteArray()},
        {"tiff_gray8_125dpi.tif", Writer::Tiff, "g.tiff", "Untitled.tif", "g.tiff", QByteArray()},
        {"png_gray_alpha_72dpi.png", Writer::ImageWriter, "grey.jpg", "Untitled.tif", "grey.tif", QByteArray()},
        {"jpeg_sony_dsc-hx5v_gps.jpg", Writer::ImageWriter, "c.tif", "Untitled.jpg", "c.jpg", jpeg},
        {"gif_logo_transparent.gif", Writer::ImageWriter, "logo.jpg", "Untitled.gif", "logo.gif", QByteArray("GIF8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.typed);
        requests.clear();
        KuvaMittaKangas* canvas = open(testenv::fixture(QString::fromLatin1(c.fixture)));
        select(canvas, 2, 2, 12, 10);
        saver->TeeRajattuKuva();
        answer = target(QString::fromLatin1(c.typed));
        switch (c.writer) {
        case Writer::SaveSelection: saver->ExportRajattuKuva(); break;
        case Writer::Tiff: saver->TallennaTiffKuva(); break;
        case Writer::ImageWriter: saver->ExportRajattuCGImageKuva(); break;
        }
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].suggestedName, QString::fromLatin1(c.suggested));
        EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
        const QString written = target(QString::fromLatin1(c.written));
        // When the name was changed, the typed name must not also exist.
        if (written != answer) {
            EXPECT_FALSE(QFile::exists(answer));
        }
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(4);
        // An empty magic means TIFF, which may begin with either byte-order header.
        if (c.magic.isEmpty()) {
            EXPECT_TRUE(head == tiff || head == tiffBig);
        } else {
            EXPECT_TRUE(head.startsWith(c.magic));
        }
        file.close();
        // The written file is removed so that a later case reusing a name starts clean.
        QFile::remove(written);
    }
}

// A failed save speaks the user's language, in the box's text and in the export's own words under it.
TEST_F(CropSaveTest, AFailedSaveIsReportedInTheUsersLanguage)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    select(canvas, 10, 10, 60, 60);
    saver->TeeRajattuKuva();
    // The bogus profile makes the TIFF save fail, and the missing folder makes the JPEG save fail.
    editFacts(canvas, [](SourceFacts& f) { f.colorProfile = QByteArray("not a profile"); });
    platform::Localization::setForcedLanguage(QStringLiteral("fi"));
    answer = target(QStringLiteral("rajaus.tif"));
    saver->TallennaTiffKuva();
    answer = target(QStringLiteral("missing/rajaus.jpg"));
    saver->ExportRajattuKuva();
    // The language is reset before the assertions, because the messages were recorded while it was
    // forced.
    platform::Localization::setForcedLanguage(QString());
    EXPECT_EQ(testenv::recorded().messageBoxes,
              (QStringList{QStringLiteral("TIFF-tiedoston rajaus.tif kirjoittaminen epäonnistui"),
                           QStringLiteral("Tiedoston kirjoittaminen epäonnistui.")}));
    ASSERT_EQ(testenv::recorded().messageDetails.size(), 2);
    // Only the TIFF failure's detail is checked word for word, since it is the export's own
    // translated text.
    EXPECT_EQ(testenv::recorded().messageDetails[0],
              QStringLiteral("Lähdekuvan väriprofiili ei ole ICC-profiili, eikä sitä voi liittää tiedostoon."));
}

// The last folder lives on the application object.
class CropSaveFolderTest : public CropSaveTest {
protected:
    // The application object is started after the base setup and shut down before the base
    // teardown, in reverse order, so the answerer outlives every save.
    void SetUp() override
    {
        CropSaveTest::SetUp();
        App::Startup();
        ASSERT_TRUE(App::instance());
    }
    void TearDown() override
    {
        App::Shutdown();
        CropSaveTest::TearDown();
    }
};

TEST_F(CropSaveFolderTest, OnlyAConfirmedDialogChangesTheLastFolderAndBeforeTheWrite)
{
    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    select(canvas, 10, 10, 110, 110);
    saver->TeeRajattuKuva();
    // Clearing the remembered folder makes the first dialog fall back to the Pictures folder.
    App::instance()->ViimeksiAvattuKuvaKansio = QString();

    // No folder known: the dialog starts in the Pictures folder.
    answer.clear();
    saver->ExportRajattuKuva();
    EXPECT_EQ(requests.last().startFolder, platform::FileDialogs::picturesFolder());
    // A cancelled dialog leaves the remembered folder as it was.
    EXPECT_TRUE(App::instance()->ViimeksiAvattuKuvaKansio.isEmpty());

    App::instance()->ViimeksiAvattuKuvaKansio = dir.path();
    saver->TallennaTiffKuva();
    saver->ExportRajattuCGImageKuva();
    EXPECT_EQ(requests.last().startFolder, dir.path());
    // Both cancelled dialogs started in the remembered folder and left it unchanged.
    EXPECT_EQ(App::instance()->ViimeksiAvattuKuvaKansio, dir.path());

    // Confirmed into a folder where the write then fails: the folder is remembered anyway.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = target(QStringLiteral("sub"));
    answer = sub + QStringLiteral("/missing/crop.jpg");
    saver->ExportRajattuKuva();
    // The folder of a confirmed path is stored even though the write into it fails, which shows it
    // is stored before the write.
    EXPECT_EQ(App::instance()->ViimeksiAvattuKuvaKansio, sub + QStringLiteral("/missing"));
    EXPECT_EQ(testenv::recorded().messageBoxes, QStringList{QStringLiteral("Failed to write the file.")});

    answer = sub + QStringLiteral("/ok.jpg");
    saver->ExportRajattuCGImageKuva();
    EXPECT_EQ(App::instance()->ViimeksiAvattuKuvaKansio, sub);
    // A successful confirmed save through another path moves the remembered folder again.
    EXPECT_TRUE(QFile::exists(answer));
}

// While alive, a folder's permission bits deny writing into it. Permission bits do not stop root,
// so when the tests run as root this thread's file-system identity is an ordinary user's meanwhile
// (which also drops root's power to override permissions for this thread's file access).
class ReadOnlyFolder {
public:
    // The write bits are removed while still running as the owner. Under root the file-system ids
    // are then switched to 65534, because permission bits alone do not stop root.
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path))
    {
        ::chmod(path_.constData(), 0555);
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
            switched_ = true;
        }
    }
    // The ids are restored before chmod, because under the switched id the folder's owner could no
    // longer change its mode.
    ~ReadOnlyFolder()
    {
        if (switched_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        ::chmod(path_.constData(), 0755);
    }
    // Copying is forbidden so that the ids and mode are restored exactly once.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when no file can be made in the folder now.
    bool holds() const
    {
        const QByteArray probe = path_ + "/probe";
        // O_EXCL makes the probe a new file. Any failure counts as held, and on success the probe
        // is removed so the folder is left as it was.
        const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    QByteArray path_;
    bool switched_ = false;
};

// Every save road against every way the target's disk or folder can fail it: the old file (or the
// folder standing at the target's name, and what it holds) stays byte for byte, no temporary file
// is left, and the user is told (the canvas with a message box, the export with its error text).
TEST_F(CropSaveTest, AFailingDiskOrFolderLeavesTheOldFileAndTellsTheUser)
{
    enum class Fault { FullDisk, VanishedFolder, ReadOnlyFolder, TargetIsAFolder };
    struct Road {
        const char* name;
        const char* suffix;
        // A null member marks a road that calls CropExport::write directly with 240 ppi and no
        // dialog.
        void (CropSaver::*save)();  // a save with its dialog, or nullptr for the export below
        CropExport::Format format;
        const char* message;              // the canvas's message box; the TIFF save adds the name
    };
    const Road roads[] = {
        {"save-selection", "jpg", &CropSaver::ExportRajattuKuva, CropExport::Format::Jpeg, "Failed to write the file."},
        {"image-writer", "jpg", &CropSaver::ExportRajattuCGImageKuva, CropExport::Format::SourceType,
         "Failed to write the file."},
        {"tiff-save", "tif", &CropSaver::TallennaTiffKuva, CropExport::Format::Tiff, "Failed to write tiff file "},
        {"export-png", "png", nullptr, CropExport::Format::Png, nullptr},
        {"export-jpeg", "jpg", nullptr, CropExport::Format::Jpeg, nullptr},
        {"export-tiff", "tif", nullptr, CropExport::Format::Tiff, nullptr},
        {"export-grey-tiff", "tif", nullptr, CropExport::Format::GreyTiff, nullptr},
        {"export-source-type", "jpg", nullptr, CropExport::Format::SourceType, nullptr},
    };
    const struct {
        Fault fault;
        const char* name;
    } faults[] = {{Fault::FullDisk, "full-disk"},
                  {Fault::VanishedFolder, "vanished-folder"},
                  {Fault::ReadOnlyFolder, "read-only-folder"},
                  {Fault::TargetIsAFolder, "target-is-a-folder"}};

    KuvaMittaKangas* canvas = open(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    // samplesPerPixel is set to 3 for every road.
    editFacts(canvas, [](SourceFacts& f) { f.samplesPerPixel = 3; });
    select(canvas, 10, 10, 110, 110);
    saver->TeeRajattuKuva();
    ASSERT_FALSE(saver->RajattuKuva().isNull());
    // The direct roads are given the same 100 x 100 crop, built straight from the document's
    // picture.
    const QImage crop = CropExport::cropPicture(canvas->document()->wholePicture(), QRectF(10, 10, 100, 100));
    ASSERT_FALSE(crop.isNull());
    // The folders below are entered under another identity in the read-only case.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    // The dialog's answer; a folder named here is deleted as the dialog closes.
    QString vanishing;
    // This answerer replaces the fixture's and records no requests. When `vanishing` is set, it
    // deletes that folder as the dialog answers, so the folder exists when the dialog opens but is
    // gone for the write.
    platform::FileDialogs::setAnswerer([&](const platform::FileDialogRequest&) {
        if (!vanishing.isEmpty()) {
            EXPECT_TRUE(QDir(vanishing).removeRecursively());
        }
        return answer;
    });
    // A disk that takes no more than the first bytes of any of these files.
    constexpr rlim_t kFullDiskBytes = 100;
    const QByteArray precious("precious bytes that were there before");
    const QByteArray preciousHash = QCryptographicHash::hash(precious, QCryptographicHash::Sha256);
    const auto writePrecious = [&](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(precious), precious.size());
    };

    // Every file here is larger than the full disk takes, so that the full disk fails each write.
    for (const Road& road : roads) {
        const QString probe = target(QStringLiteral("probe.") + QString::fromLatin1(road.suffix));
        ASSERT_TRUE(CropExport::write(*canvas->document(), crop, road.format, 240.0, probe).written) << road.name;
        EXPECT_GT(QFileInfo(probe).size(), qint64(kFullDiskBytes)) << road.name;
        ASSERT_TRUE(QFile::remove(probe));
    }

    for (const auto& f : faults) {
        for (const Road& road : roads) {
            const QString caseName = QString::fromLatin1(f.name) + QLatin1Char('-') + QString::fromLatin1(road.name);
            SCOPED_TRACE(caseName.toStdString());
            const QString folder = target(caseName);
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString suffix = QString::fromLatin1(road.suffix);
            // The file whose bytes must survive: the old target, or a file inside the folder that
            // stands at the target's name.
            QString old;
            QString path;
            vanishing.clear();
            // For a full disk and a read-only folder, the precious file is the old target itself.
            // For a target that is a folder, the precious file lies inside that folder. A vanished
            // folder has no old file at all.
            switch (f.fault) {
            case Fault::FullDisk:
            case Fault::ReadOnlyFolder:
                path = folder + QStringLiteral("/old.") + suffix;
                old = path;
                writePrecious(old);
                break;
            case Fault::VanishedFolder: path = folder + QStringLiteral("/crop.") + suffix; break;
            case Fault::TargetIsAFolder:
                path = folder + QStringLiteral("/crop.") + suffix;
                ASSERT_TRUE(QDir().mkpath(path));
                old = path + QStringLiteral("/inside");
                writePrecious(old);
                break;
            }
            testenv::recorded().clear();
            answer = path;

            CropExport::Result result;
            {
                std::unique_ptr<writetest::FileSizeLimit> full;
                std::unique_ptr<ReadOnlyFolder> readOnly;
                if (f.fault == Fault::FullDisk) full = std::make_unique<writetest::FileSizeLimit>(kFullDiskBytes);
                if (f.fault == Fault::ReadOnlyFolder) {
                    readOnly = std::make_unique<ReadOnlyFolder>(folder);
                    ASSERT_TRUE(readOnly->holds()) << "the folder could not be made read-only";
                }
                if (road.save) {
                    // `vanishing` is set only around the dialog save, so a later dialog cannot
                    // delete a folder by mistake.
                    if (f.fault == Fault::VanishedFolder) vanishing = folder;
                    (saver.get()->*road.save)();
                    vanishing.clear();
                } else {
                    if (f.fault == Fault::VanishedFolder) {
                        // The direct export has no dialog, so the folder is removed right before
                        // the write.
                        ASSERT_TRUE(QDir(folder).removeRecursively());
                    }
                    result = CropExport::write(*canvas->document(), crop, road.format, 240.0, path);
                }
            }

            QString details;
            if (road.save) {
                QString message = QString::fromLatin1(road.message);
                // Only the TIFF save appends the target's file name to its message.
                if (road.format == CropExport::Format::Tiff) message += QFileInfo(path).fileName();
                EXPECT_EQ(testenv::recorded().messageBoxes, QStringList{message});
                ASSERT_EQ(testenv::recorded().messageDetails.size(), 1);
                details = testenv::recorded().messageDetails.first();
                EXPECT_FALSE(details.isEmpty());
            } else {
                EXPECT_FALSE(result.written);
                details = result.error;
                EXPECT_FALSE(result.error.isEmpty());
                // A direct export reports its failure only through the result, never with a
                // message box.
                EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
            }
            // A disk that takes no more says so in the system's words, whatever the format.
            if (f.fault == Fault::FullDisk) {
                EXPECT_TRUE(details.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << details.toStdString();
            }
            if (f.fault == Fault::VanishedFolder) {
                // The failed write must not recreate the folder. With no old file to check, the
                // case ends here.
                EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder is not made again";
                continue;
            }
            EXPECT_EQ(fileHash(old), preciousHash);
            // Hidden and system entries are listed too, so a dot-named temporary file would make
            // the list longer.
            const QStringList left = QDir(QFileInfo(old).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            EXPECT_EQ(left, QStringList{QFileInfo(old).fileName()}) << "no temporary file is left behind";
            if (f.fault == Fault::TargetIsAFolder) {
                EXPECT_TRUE(QFileInfo(path).isDir());
                // The folder at the target's name must still be a folder, and the case folder must
                // hold nothing else.
                EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                          QStringList{QFileInfo(path).fileName()});
            }
        }
    }
}

TEST(CropSaverExtensionTest, FollowsTheFormatFlagsInOrder)
{
    // A bare document with no picture is enough, since only the facts flags are read.
    ImageDocument document;
    CropSaver saver(&document);
    struct Case {
        bool tiff, jpeg, png;
        const char* expected;
    };
    // tiff wins over jpeg, and jpeg wins over png ({false, true, true} gives jpg). With no flag
    // set the result falls back to jpg.
    const Case cases[] = {
        {true, false, false, "tif"}, {false, true, false, "jpg"}, {false, false, true, "png"},
        {false, false, false, "jpg"}, {true, true, true, "tif"},   {false, true, true, "jpg"},
    };
    for (const Case& c : cases) {
        // A fresh default SourceFacts on each pass ensures that only the three flags under test
        // differ.
        SourceFacts facts;
        facts.tiff = c.tiff;
        facts.jpeg = c.jpeg;
        facts.png = c.png;
        document.setFacts(facts);
        EXPECT_EQ(saver.PalautaKuvanExtensio(), QString::fromLatin1(c.expected));
    }
}

} // namespace
