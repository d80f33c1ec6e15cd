// What a crop carries of its source, read back with ExifTool: the save in the source's type keeps the
// camera's make, model, date, exposure and GPS, writes every Exif field whole, and carries a maker
// note only so that it still reads (no warning the source did not have); Save Selection As keeps the
// source's colour profile in JPEG and PNG crops; a source type that cannot be written is named, with
// the command that saves the crop instead.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "platform/base/Localization.h"
#include "support/Exiftool.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The TIFF-structured Exif block of a JPEG's APP1 segment; empty when it has none.
QByteArray jpegExifBlock(const QByteArray& jpeg)
{
    int at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xff) {
        const uchar marker = static_cast<uchar>(jpeg[at + 1]);
        const int length = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(jpeg.constData() + at + 2));
        if (marker == 0xda || length < 2) break;
        const QByteArray body = jpeg.mid(at + 4, length - 2);
        if (marker == 0xe1 && body.startsWith(QByteArray("Exif\0\0", 6))) return body.mid(6);
        at += 2 + length;
    }
    return QByteArray();
}

// Walks the directories of a TIFF-structured Exif block (IFD0 and the Exif, GPS and
// interoperability directories it points at, and IFD1) and lists every field that a reader cannot
// take whole: a type outside TIFF's 1 to 12 (13 only for a directory pointer), no values, or values
// that reach beyond the block. Our own reader, independent of exiv2.
QStringList brokenFields(const QByteArray& block)
{
    QStringList broken;
    if (block.size() < 8) return {QStringLiteral("no TIFF header")};
    const bool little = block.startsWith("II");
    const auto* b = reinterpret_cast<const uchar*>(block.constData());
    const auto u16 = [&](qint64 at) -> quint32 {
        return little ? qFromLittleEndian<quint16>(b + at) : qFromBigEndian<quint16>(b + at);
    };
    const auto u32 = [&](qint64 at) -> quint32 {
        return little ? qFromLittleEndian<quint32>(b + at) : qFromBigEndian<quint32>(b + at);
    };
    static const int kSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const std::function<void(const QString&, quint32, int)> walk = [&](const QString& name, quint32 offset, int depth) {
        if (depth > 4) return;
        if (offset + 2 > static_cast<quint32>(block.size())) {
            broken << name + QStringLiteral(" lies beyond the block");
            return;
        }
        const quint32 count = u16(offset);
        if (offset + 2 + 12 * count + 4 > static_cast<quint32>(block.size())) {
            broken << name + QStringLiteral(" ends beyond the block");
            return;
        }
        for (quint32 i = 0; i < count; ++i) {
            const qint64 entry = offset + 2 + 12 * i;
            const quint32 tag = u16(entry);
            const quint32 type = u16(entry + 2);
            const quint32 values = u32(entry + 4);
            const QString field = QStringLiteral("%1 entry %2 (tag 0x%3)").arg(name).arg(i).arg(tag, 4, 16, QLatin1Char('0'));
            const bool pointer = tag == 0x8769 || tag == 0x8825 || tag == 0xa005;
            if (type < 1 || type > 13 || (type == 13 && !pointer)) {
                broken << field + QStringLiteral(" has type %1").arg(type);
                continue;
            }
            if (values == 0) {
                broken << field + QStringLiteral(" has no values");
                continue;
            }
            const quint64 bytes = quint64(values) * kSize[type];
            if (bytes > 4 && u32(entry + 8) + bytes > static_cast<quint64>(block.size()))
                broken << field + QStringLiteral(" reaches beyond the block");
            if (pointer) walk(field, u32(entry + 8), depth + 1);
        }
        const quint32 next = u32(offset + 2 + 12 * count);
        if (next != 0 && depth == 0) walk(QStringLiteral("IFD1"), next, depth + 1);
    };
    walk(QStringLiteral("IFD0"), u32(4), 0);
    return broken;
}

struct CameraCase {
    const char* fixture;
    // The maker note's groups as ExifTool names them ("Sony", "Nikon,NikonScan"), "" when the source
    // has no note: every field of them reads the same from the crop, but those left out.
    const char* makerNoteGroups;
    // The note's fields that cannot come along ("Group:Name,..."): they are not in the crop.
    const char* leftOut;
};

void PrintTo(const CameraCase& c, std::ostream* os)
{
    *os << c.fixture;
}

class CameraCrops : public ::testing::TestWithParam<CameraCase> {
protected:
    static void SetUpTestSuite()
    {
        if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    }
};

// The camera's facts that a crop keeps, where the source has them.
const char* const kKeptTags[] = {
    "IFD0:Make",           "IFD0:Model",       "ExifIFD:DateTimeOriginal", "ExifIFD:ExposureTime",
    "ExifIFD:FNumber",     "ExifIFD:ISO",      "GPS:GPSLatitudeRef",       "GPS:GPSLatitude",
    "GPS:GPSLongitudeRef", "GPS:GPSLongitude", "GPS:GPSAltitude",
};

TEST_P(CameraCrops, KeepTheCameraFactsAndReadWithoutANewWarning)
{
    if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    const CameraCase& c = GetParam();
    const QString source = testenv::fixture(QLatin1String(c.fixture));
    ImageDocument document;
    ASSERT_TRUE(document.import(source));
    ASSERT_EQ(CropExport::sourceTypeFormat(document.facts()), CropExport::Format::SourceType);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("crop.") + QFileInfo(source).suffix());
    const QSize size = document.wholePicture().size();
    const CropExport::Result result = CropExport::exportCrop(
        document, QRectF(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2),
        CropExport::Format::SourceType, 300.0, target);
    ASSERT_TRUE(result.written) << s(result.error);

    const QJsonObject before = exiftool::read(source);
    const QJsonObject after = exiftool::read(target);
    ASSERT_FALSE(after.isEmpty());
    ASSERT_TRUE(before.contains(QStringLiteral("IFD0:Make")));
    for (const char* tag : kKeptTags) {
        const QString key = QLatin1String(tag);
        if (!before.contains(key)) continue;
        EXPECT_EQ(after.value(key), before.value(key)) << tag;
    }
    // The Exif keeps the source's byte order (a maker note may be read in that order).
    if (before.contains(QStringLiteral("File:ExifByteOrder"))) {
        EXPECT_EQ(after.value(QStringLiteral("File:ExifByteOrder")), before.value(QStringLiteral("File:ExifByteOrder")));
    }
    // Every warning about the crop is one the source had too.
    const QSet<QString> sourceWarnings = exiftool::warnings(before);
    for (const QString& warning : exiftool::warnings(after))
        EXPECT_TRUE(sourceWarnings.contains(warning)) << "new warning: " << s(warning);

    const QStringList groups = QString::fromLatin1(c.makerNoteGroups).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList leftOut = QString::fromLatin1(c.leftOut).split(QLatin1Char(','), Qt::SkipEmptyParts);
    int fields = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!groups.contains(it.key().section(QLatin1Char(':'), 0, 0))) continue;
        ++fields;
        if (leftOut.contains(it.key())) EXPECT_FALSE(after.contains(it.key())) << "left in: " << s(it.key());
        else EXPECT_EQ(after.value(it.key()), it.value()) << s(it.key());
    }
    EXPECT_EQ(fields > 0, !groups.isEmpty()) << "the source's maker note has no fields in " << c.makerNoteGroups;

    // Every field of the written Exif can be read whole.
    if (QFileInfo(target).suffix() == QLatin1String("jpg")) {
        const QByteArray exif = jpegExifBlock(readFile(target));
        ASSERT_FALSE(exif.isEmpty());
        EXPECT_EQ(brokenFields(exif), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CameraCrops,
    ::testing::Values(
        // An IFD0 field of type 0 (and a Sony maker note that exiv2 reads and lays out again).
        CameraCase{"jpeg_sony_dsc-hx5v_gps.jpg", "Sony", ""},
        CameraCase{"jpeg_fujifilm_s2pro_gps_iptc.jpg", "", ""},
        CameraCase{"jpeg_canon_eos_d60_300dpi.jpg", "", ""},
        CameraCase{"jpeg_sony_cybershot_orientation6.jpg", "", ""},
        // Maker notes exiv2 keeps as bytes, whose offsets count from the Exif block's header and
        // lead into the note: copied, with the offsets moved as far as the note moved.
        CameraCase{"jpeg_makernote_epson_offsets.jpg", "Olympus", ""},
        CameraCase{"jpeg_makernote_minolta_offsets.jpg", "Minolta", ""},
        // A Nikon note with its own TIFF header: copied as it is, the directory exiv2 does not
        // read (NikonScanIFD) and a text field exiv2 would write as a number included.
        CameraCase{"jpeg_makernote_nikon_scanifd.jpg", "Nikon,NikonScan", ""},
        CameraCase{"jpeg_makernote_nikon_own_header.jpg", "Nikon", ""},
        // A binary note without a directory (Kodak) and a text note (JVC), which exiv2 does not read.
        CameraCase{"jpeg_makernote_kodak_binary.jpg", "Kodak", ""},
        CameraCase{"jpeg_makernote_jvc_text.jpg", "JVC", ""},
        // A Casio preview offset that exiv2 keeps while the preview it points at does not come
        // along: the preview's fields are left out, the rest of the note comes along.
        CameraCase{"jpeg_makernote_casio_preview.jpg", "Casio",
                   "Casio:PreviewImageStart,Casio:PreviewImageLength,Casio:PreviewImage"},
        // A big-endian Exif block with a Pentax maker note: written in the same byte order, the
        // note reads as it did.
        CameraCase{"jpeg_makernote_pentax_big_endian.jpg", "Pentax", ""}),
    [](const ::testing::TestParamInfo<CameraCase>& info) {
        std::string name = QFileInfo(QLatin1String(info.param.fixture)).completeBaseName().toStdString();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The fixture's Exif holds a field of type 0 in IFD0: our reader sees it, so that the check above
// means something.
TEST(CameraCropFixtures, TheSonyFixtureHasAFieldOfNoType)
{
    const QStringList broken = brokenFields(jpegExifBlock(readFile(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")))));
    ASSERT_FALSE(broken.isEmpty());
    EXPECT_TRUE(broken.first().startsWith(QStringLiteral("IFD0 entry 4"))) << s(broken.first());
}

// Save Selection As: the JPEG and PNG crops of a source with an Adobe RGB profile carry that
// profile byte for byte, so that colour-managed programs show the same colours.
TEST(SelectionCropProfiles, JpegAndPngCropsCarryTheSourceProfile)
{
    if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    const QString source = testenv::fixture(QStringLiteral("jpeg_adobe_rgb_profile.jpg"));
    const QByteArray profile = exiftool::binary(source, QStringLiteral("ICC_Profile"));
    ASSERT_GT(profile.size(), 128);
    ImageDocument document;
    ASSERT_TRUE(document.import(source));
    QTemporaryDir dir;
    for (const CropExport::Format format : {CropExport::Format::Jpeg, CropExport::Format::Png, CropExport::Format::Tiff}) {
        const QString target = dir.filePath(format == CropExport::Format::Jpeg  ? QStringLiteral("crop.jpg")
                                            : format == CropExport::Format::Png ? QStringLiteral("crop.png")
                                                                                : QStringLiteral("crop.tif"));
        SCOPED_TRACE(s(target));
        const CropExport::Result result = CropExport::exportCrop(document, QRectF(4, 4, 40, 30), format, 300.0, target);
        ASSERT_TRUE(result.written) << s(result.error);
        EXPECT_EQ(exiftool::binary(target, QStringLiteral("ICC_Profile")), profile);
        const QJsonObject tags = exiftool::read(target);
        EXPECT_EQ(tags.value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(), QStringLiteral("Adobe RGB"));
        // (ExifTool's validation calls the TIFF writer's Deflate compression non-standard.)
        if (format != CropExport::Format::Tiff) {
            EXPECT_TRUE(exiftool::warnings(tags).isEmpty()) << s(exiftool::warnings(tags).values().join(QLatin1Char('|')));
        }
        if (format == CropExport::Format::Png) {
            // Still no resolution in a PNG crop.
            EXPECT_FALSE(tags.contains(QStringLiteral("PNG:PixelsPerUnitX")));
            EXPECT_FALSE(readFile(target).contains("pHYs"));
        }
    }
}

// Save as TIFF of a JPEG or Photoshop source carries the source's RGB profile byte for byte too,
// not only the profile of a TIFF source.
TEST(SelectionCropProfiles, TiffCropsOfJpegAndPhotoshopSourcesCarryTheirProfile)
{
    if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir dir;
    for (const char* name : {"jpeg_adobe_rgb_profile.jpg", "psd_rgb8_96dpi.psd"}) {
        SCOPED_TRACE(name);
        const QString source = testenv::fixture(QString::fromLatin1(name));
        const QByteArray profile = exiftool::binary(source, QStringLiteral("ICC_Profile"));
        ASSERT_GT(profile.size(), 128);
        ImageDocument document;
        ASSERT_TRUE(document.import(source));
        for (const CropExport::Format format : {CropExport::Format::Tiff, CropExport::Format::SourceType}) {
            if (format == CropExport::Format::SourceType && QByteArray(name).endsWith(".psd")) continue;
            const QString target = dir.filePath(QStringLiteral("crop%1.%2")
                                                    .arg(int(format))
                                                    .arg(format == CropExport::Format::Tiff ? QStringLiteral("tif")
                                                                                            : QStringLiteral("jpg")));
            const CropExport::Result result = CropExport::exportCrop(document, QRectF(2, 2, 30, 20), format, 240.0, target);
            ASSERT_TRUE(result.written) << s(result.error);
            EXPECT_EQ(exiftool::binary(target, QStringLiteral("ICC_Profile")), profile) << s(target);
        }
    }
}

// The save in the source's type of a PNG of 1000 pixels per metre writes 1000 again, not the 984
// that a trip through whole dots per inch gives.
TEST(SourceTypeCropResolution, APngKeepsItsPixelsPerMetre)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 220));
    picture.setDotsPerMeterX(1000);
    picture.setDotsPerMeterY(1000);
    const QString source = dir.filePath(QStringLiteral("source.png"));
    ASSERT_TRUE(picture.save(source, "PNG"));
    ImageDocument document;
    ASSERT_TRUE(document.import(source));
    const QString target = dir.filePath(QStringLiteral("crop.png"));
    const CropExport::Result result =
        CropExport::exportCrop(document, QRectF(0, 0, 20, 10), CropExport::Format::SourceType, 300.0, target);
    ASSERT_TRUE(result.written) << s(result.error);
    const QImage back(target);
    EXPECT_EQ(back.dotsPerMeterX(), 1000);
    EXPECT_EQ(back.dotsPerMeterY(), 1000);
}

// A source without a profile gives crops without one: nothing is made up.
TEST(SelectionCropProfiles, ASourceWithoutAProfileGivesCropsWithoutOne)
{
    if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    ImageDocument document;
    ASSERT_TRUE(document.import(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"))));
    QTemporaryDir dir;
    for (const CropExport::Format format : {CropExport::Format::Jpeg, CropExport::Format::Png}) {
        const QString target = dir.filePath(format == CropExport::Format::Jpeg ? QStringLiteral("crop.jpg")
                                                                              : QStringLiteral("crop.png"));
        ASSERT_TRUE(CropExport::exportCrop(document, QRectF(0, 0, 30, 20), format, 300.0, target).written);
        EXPECT_TRUE(exiftool::binary(target, QStringLiteral("ICC_Profile")).isEmpty()) << s(target);
    }
}

class UnwritableSourceType : public ::testing::Test {
protected:
    void TearDown() override { platform::Localization::setForcedLanguage(QString()); }
};

// A Photoshop source through the save in the source's type: nothing is written, and the words say
// which format cannot be written and which command saves the crop (as what), in the user's language.
TEST_F(UnwritableSourceType, NamesTheFormatAndTheCommandThatSavesTheCrop)
{
    ImageDocument document;
    ASSERT_TRUE(document.import(testenv::fixture(QStringLiteral("psd_rgb8_96dpi.psd"))));
    ASSERT_EQ(CropExport::sourceTypeFormat(document.facts()), CropExport::Format::SourceType);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("crop.psd"));
    const struct {
        const char* language;
        const char* command;
    } languages[] = {{"en", "\"Save Selection As\""}, {"fi", "\xE2\x80\x9DTallenna valinta nimell\xC3\xA4\xE2\x80\x9D"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        platform::Localization::setForcedLanguage(QLatin1String(l.language));
        const CropExport::Result result =
            CropExport::exportCrop(document, QRectF(0, 0, 20, 20), CropExport::Format::SourceType, 300.0, target);
        EXPECT_FALSE(result.written);
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("PSD"))) << s(result.error);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(l.command))) << s(result.error);
        EXPECT_TRUE(result.error.contains(QStringLiteral("JPEG"))) << s(result.error);
        EXPECT_FALSE(result.error.contains(QStringLiteral("\"\""))) << s(result.error);
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

} // namespace
