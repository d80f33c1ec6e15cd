// Crops that keep what their source holds: palette-colour TIFF sources keep their colours on the
// TIFF road and the image writer's road, a PNG crop carries no resolution, a crop is never made
// larger than a decoded picture may be, each format names its file extensions, and the export's own
// failure texts come in the user's language.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "platform/base/Localization.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/CaseNames.h"
#include "support/PaletteTiff.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A palette-colour TIFF of width × height pixels at bits per sample (1 to 8): index 1 is pure red
// and fills the picture but for its first column, which has index 0, pure blue. The other entries
// are grey levels, so that a writer that took the indices for grey levels would show grey.
bool writeRedPaletteTiff(const QString& path, int bits, int width, int height)
{
    return palettetiff::writePaletteTiff(
        path, bits, width, height,
        [entries = 1 << bits](int i) {
            return i == 0 ? kBlue : i == 1 ? kRed : qRgb(i * 255 / entries, i * 255 / entries, i * 255 / entries);
        },
        [](int x, int) { return x == 0 ? 0 : 1; });
}

using palettetiff::renderedByLibtiff;

struct PaletteCase {
    const char* name;
    int bits;
    CropExport::Format format;
};

void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaletteCrops : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteCrops, KeepTheirColours)
{
    const PaletteCase& c = GetParam();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("palette.tif"));
    ASSERT_TRUE(writeRedPaletteTiff(source, c.bits, 24, 10));
    ImageDocument document;
    ASSERT_TRUE(document.import(source));
    ASSERT_EQ(document.wholePicture().pixel(5, 5), kRed);
    EXPECT_TRUE(document.facts().hasColorMap);

    // The road that each command takes for this source.
    const CropExport::Format format =
        c.format == CropExport::Format::SourceType ? CropExport::sourceTypeFormat(document.facts()) : c.format;
    EXPECT_EQ(format, c.format) << "a palette source is not greyscale";

    const QString target = dir.filePath(QStringLiteral("crop.tif"));
    const CropExport::Result result = CropExport::exportCrop(document, QRectF(0, 2, 12, 6), format, 300.0, target);
    ASSERT_TRUE(result.written) << result.error.toStdString();

    for (const QImage& back : {renderedByLibtiff(target), QImage(target).convertToFormat(QImage::Format_RGB32)}) {
        ASSERT_EQ(back.size(), QSize(12, 6));
        EXPECT_EQ(back.pixel(0, 0), kBlue);
        EXPECT_EQ(back.pixel(1, 0), kRed);
        EXPECT_EQ(back.pixel(11, 5), kRed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RedPalettes, PaletteCrops,
    ::testing::Values(PaletteCase{"TIFF road, 4 bits", 4, CropExport::Format::Tiff},
                      PaletteCase{"TIFF road, 1 bit", 1, CropExport::Format::Tiff},
                      PaletteCase{"TIFF road, 8 bits", 8, CropExport::Format::Tiff},
                      PaletteCase{"image writer, 4 bits", 4, CropExport::Format::SourceType},
                      PaletteCase{"image writer, 1 bit", 1, CropExport::Format::SourceType}),
    testenv::PrintedCaseName());

// Whatever colour model a palette source is given, its one sample is an index into colours.
TEST(PaletteFormatTest, APaletteSourceIsNeverSavedAsGrey)
{
    SourceFacts facts;
    facts.tiff = true;
    facts.typeIdentifier = QStringLiteral("public.tiff");
    facts.samplesPerPixel = 1;
    facts.bitsPerSample = 1;
    facts.colorModel = QStringLiteral("Monochrome");
    EXPECT_EQ(CropExport::sourceTypeFormat(facts), CropExport::Format::GreyTiff);
    facts.hasColorMap = true;
    EXPECT_EQ(CropExport::sourceTypeFormat(facts), CropExport::Format::SourceType);
}

TEST(PngCropTest, CarriesNoResolution)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.setDotsPerMeterX(1000);  // 25.4 dpi
    picture.setDotsPerMeterY(1000);
    ASSERT_TRUE(picture.save(source, "PNG"));
    ImageDocument document;
    ASSERT_TRUE(document.import(source));

    const QString target = dir.filePath(QStringLiteral("crop.png"));
    const CropExport::Result result =
        CropExport::exportCrop(document, QRectF(5, 5, 20, 10), CropExport::Format::Png, 600.0, target);
    ASSERT_TRUE(result.written) << result.error.toStdString();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(bytes.contains("pHYs"));
}

class CropSizeTest : public ::testing::Test {
protected:
    void TearDown() override { platform::PictureSizeLimit::setAvailableMemoryOverride(-1); }
};

// The crop picture is held whole, its transparent margin included: it must fit the memory that a
// decoded picture of its size would be given.
TEST_F(CropSizeTest, ACropLargerThanADecodedPictureMayBeIsNotMade)
{
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    platform::PictureSizeLimit::setAvailableMemoryOverride(300LL << 20);
    struct Case {
        QRectF area;
        bool made;
    };
    const Case cases[] = {
        {QRectF(0, 0, 100, 100), true},        // the whole picture
        {QRectF(50, 50, 500, 500), true},      // mostly margin, but small
        {QRectF(50, 50, 4000, 4000), false},   // 16 megapixels do not fit in 300 MB
        {QRectF(0, 0, 100, 20000000), false},  // beyond the fixed ceiling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.width() * c.area.height());
        const QImage crop = CropExport::cropPicture(picture, c.area);
        EXPECT_EQ(!crop.isNull(), c.made);
        if (c.made) {
            EXPECT_EQ(crop.pixel(0, 0), qRgb(255, 0, 0));
        }
    }
}

TEST_F(CropSizeTest, ACropPartlyOutsideAnIndexedPictureCopiesOnlyItsPart)
{
    QImage picture(10, 400, QImage::Format_Indexed8);
    picture.setColorTable({kBlue, kRed});
    picture.fill(1);
    for (int y = 0; y < picture.height(); ++y) picture.setPixel(0, y, 0);
    const QImage crop = CropExport::cropPicture(picture, QRectF(-2, 390, 6, 20));
    ASSERT_EQ(crop.size(), QSize(6, 20));
    EXPECT_EQ(qAlpha(crop.pixel(0, 0)), 0);     // left of the picture
    EXPECT_EQ(crop.pixel(2, 0), kBlue);
    EXPECT_EQ(crop.pixel(3, 9), kRed);
    EXPECT_EQ(qAlpha(crop.pixel(3, 10)), 0);    // below the picture
}

TEST(CropFileSuffixTest, EachFormatNamesItsExtensions)
{
    SourceFacts facts;
    struct Case {
        CropExport::Format format;
        const char* type;
        QStringList suffixes;
    };
    const Case cases[] = {
        {CropExport::Format::Png, "", {"png"}},
        {CropExport::Format::Jpeg, "", {"jpg", "jpeg"}},
        {CropExport::Format::Tiff, "", {"tif", "tiff"}},
        {CropExport::Format::GreyTiff, "public.jpeg", {"tif", "tiff"}},
        {CropExport::Format::SourceType, "public.jpeg", {"jpg", "jpeg"}},
        {CropExport::Format::SourceType, "public.png", {"png"}},
        {CropExport::Format::SourceType, "public.tiff", {"tif", "tiff"}},
        {CropExport::Format::SourceType, "com.compuserve.gif", {"gif"}},
        {CropExport::Format::SourceType, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        facts.typeIdentifier = QString::fromLatin1(c.type);
        EXPECT_EQ(CropExport::fileSuffixes(c.format, facts), c.suffixes);
    }
}

class CropExportLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { platform::Localization::setForcedLanguage(QString()); }
};

TEST_F(CropExportLanguageTest, TheExportsOwnFailureTextsAreInTheUsersLanguage)
{
    ImageDocument document;
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    document.setPicture(picture);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("crop.png"));

    platform::Localization::setForcedLanguage(QStringLiteral("en"));
    EXPECT_EQ(CropExport::exportCrop(document, QRectF(1, 1, 0.5, 5), CropExport::Format::Png, 300, target).error,
              QStringLiteral("The selection holds no whole picture pixel."));
    EXPECT_EQ(CropExport::write(document, QImage(), CropExport::Format::Png, 300, target).error,
              QStringLiteral("There is no crop to write."));

    platform::Localization::setForcedLanguage(QStringLiteral("fi"));
    EXPECT_EQ(CropExport::exportCrop(document, QRectF(1, 1, 0.5, 5), CropExport::Format::Png, 300, target).error,
              QStringLiteral("Valinnassa ei ole yhtään kokonaista kuvapikseliä."));
    EXPECT_EQ(CropExport::write(document, QImage(), CropExport::Format::Png, 300, target).error,
              QStringLiteral("Kirjoitettavaa rajausta ei ole."));
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
