/*
 * Checks MetadataReader::read against the bundled fixtures, exiftool's reference JSON kept beside
 * them, and files built in the test with Qt, exiv2 and libtiff. read gives an
 * ImageSourceProperties whose images list holds one PropertyDictionaryPtr per image; top-level
 * entries such as DPIWidth sit in its values, and group() reaches sub-dictionaries such as {Exif},
 * {GPS}, {IPTC}, {TIFF} and {ExifAux}, each with its values and the exiv2 key every value came
 * from. The dictionaries also carry the raw Exif and IPTC blocks, the XMP packet and the ICC
 * profile, which are decoded here with exiv2 for comparison. The last test compares ImageDecoder's
 * dictionaries with the reader's.
 */
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/MetadataReader.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

using platform::DecodedImage;
using platform::ImageDecoder;
using platform::ImageSourceProperties;
using platform::MetadataReader;
using platform::PropertyDictionaryPtr;

namespace {

QString fixture(const char* name)
{
    // Fixture names here are plain ASCII, so Latin-1 conversion keeps them as written.
    return testenv::fixture(QString::fromLatin1(name));
}

// The first image's dictionary, or null when the file yields no images, so callers can ASSERT on
// the result.
PropertyDictionaryPtr imageOf(const char* name)
{
    const ImageSourceProperties properties = MetadataReader::read(fixture(name));
    return properties.images.isEmpty() ? nullptr : properties.images.first();
}

// exiftool's numeric reference output beside each fixture (group-prefixed tag names).
QJsonObject exiftool(const char* name)
{
    // The reference lies beside the fixture as its name plus .exiftool.json; a missing file gives
    // an empty object, which the tests ASSERT against.
    QFile file(fixture(name) + QStringLiteral(".exiftool.json"));
    if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
    // exiftool's JSON output is an array with one object per file read; the first is taken.
    return QJsonDocument::fromJson(file.readAll()).array().first().toObject();
}

// A null image, a missing group or a missing key each give an invalid QVariant, so a single
// isValid check covers all three.
QVariant valueIn(const PropertyDictionaryPtr& image, const char* group, const char* key)
{
    if (!image) return QVariant();
    const PropertyDictionaryPtr g = image->group(QString::fromLatin1(group));
    return g ? g->values.value(QString::fromLatin1(key)) : QVariant();
}

void expectClose(const QVariant& actual, double expected)
{
    ASSERT_TRUE(actual.isValid());
    // The tolerance is relative above 1 and absolute below: for 0.04 it is 1e-9, for 1000 it is
    // 1e-6.
    EXPECT_NEAR(actual.toDouble(), expected, 1e-9 * std::max(1.0, std::abs(expected)));
}

Exiv2::ExifData decodeExif(const QByteArray& block)
{
    // The return code of ExifParser::decode is not looked at; the tests look for tags in the data
    // instead.
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                              static_cast<uint32_t>(block.size()));
    return data;
}

} // namespace

// The resolution: Exif/TIFF tags with their unit, else JFIF density, PNG pHYs or Photoshop's
// ResolutionInfo; 72 for a GIF or a JFIF density that only gives an aspect ratio, as the
// platform's image reader gives a file that records no resolution.
TEST(MetadataReaderTest, ResolutionComesFromTheFilesOwnFields)
{
    struct Case {
        const char* name;
        double dpiWidth;
        double dpiHeight;
    };
    const Case cases[] = {
        {"jpeg_canon_eos_d60_300dpi.jpg", 300, 300},
        {"jpeg_sony_dsc-hx5v_gps.jpg", 72, 72},        // width from JFIF: the Exif IFD has no XResolution
        {"jpeg_fujifilm_s2pro_gps_iptc.jpg", 72, 72},
        {"jpeg_truncated.jpg", 72, 72},                // JFIF units 0: an aspect ratio only
        {"tiff_gray8_125dpi.tif", 125, 125},
        {"tiff_bilevel_300dpi.tif", 300, 300},
        {"tiff_rgb8_icc_srgb_96dpi.tif", 96, 96},
        {"tiff_rgb16_deflate_72dpi.tif", 72, 72},
        {"png_rgba_icc_exif_144dpi.png", 144, 144},
        {"png_gray_alpha_72dpi.png", 72, 72},          // pHYs 2835 per metre
        {"psd_rgb8_96dpi.psd", 96, 96},
        {"gif_logo_transparent.gif", 72, 72},
    };
    // The fixtures cover each source the comment above lists, including the GIF that records no
    // resolution at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDictionaryPtr image = imageOf(c.name);
        ASSERT_TRUE(image);
        // Both resolutions are top-level values, not members of a group.
        const QVariant width = image->values.value(QStringLiteral("DPIWidth"));
        const QVariant height = image->values.value(QStringLiteral("DPIHeight"));
        ASSERT_TRUE(width.isValid());
        ASSERT_TRUE(height.isValid());
        EXPECT_DOUBLE_EQ(width.toDouble(), c.dpiWidth);
        EXPECT_DOUBLE_EQ(height.toDouble(), c.dpiHeight);
    }
}

TEST(MetadataReaderTest, ResolutionWithoutTheExifFieldsUsesTheContainer)
{
    QTemporaryDir dir;
    // PNG pHYs of 5906 per metre (150 dpi) and a JPEG whose JFIF density is in dots per cm.
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // 5906 per metre times 0.0254 is about 150.01 dpi, so the exact 150 expected below needs the
    // reader to round.
    picture.setDotsPerMeterX(5906);
    // 3937 per metre times 0.0254 is about 99.9998 dpi, expected as 100.
    picture.setDotsPerMeterY(3937);
    ASSERT_TRUE(picture.save(png));
    const PropertyDictionaryPtr fromPng = MetadataReader::read(png).images.value(0);
    ASSERT_TRUE(fromPng);
    EXPECT_DOUBLE_EQ(fromPng->values.value(QStringLiteral("DPIWidth")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(fromPng->values.value(QStringLiteral("DPIHeight")).toDouble(), 100);

    QFile source(fixture("jpeg_truncated.jpg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray jpeg = source.readAll();
    // This guards the fixed offsets used next: SOI 0-1, APP0 marker 2-3, length 4-5, identifier
    // 6-10, version 11-12, units 13, X density 14-15 and Y density 16-17, both big-endian.
    ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 2;                                          // units: dots per centimetre
    jpeg[14] = 0, jpeg[15] = 118, jpeg[16] = 0, jpeg[17] = 59;  // 118 x 59 per cm
    const QString perCm = dir.filePath(QStringLiteral("cm.jpg"));
    QFile out(perCm);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    out.close();
    const PropertyDictionaryPtr fromJfif = MetadataReader::read(perCm).images.value(0);
    ASSERT_TRUE(fromJfif);
    // 118 per cm times 2.54 is 299.72 and 59 times 2.54 is 149.86; 300 and 150 are expected, so
    // these are rounded as well.
    EXPECT_DOUBLE_EQ(fromJfif->values.value(QStringLiteral("DPIWidth")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(fromJfif->values.value(QStringLiteral("DPIHeight")).toDouble(), 150);
}

TEST(MetadataReaderTest, TopLevelDescribesTheStoredImage)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int depth;
        const char* colorModel;
        bool hasAlpha;
        const char* profileName;  // "" when the file has no profile
    };
    const Case cases[] = {
        {"jpeg_canon_eos_d60_300dpi.jpg", 1772, 1181, 8, "RGB", false, "sRGB IEC61966-2.1"},
        {"jpeg_sony_cybershot_orientation6.jpg", 311, 450, 8, "RGB", false, ""},
        {"tiff_bilevel_300dpi.tif", 664, 813, 1, "Gray", false, ""},
        {"tiff_gray8_125dpi.tif", 277, 339, 8, "Gray", false, ""},
        {"tiff_rgb16_deflate_72dpi.tif", 100, 40, 16, "RGB", false, ""},
        {"tiff_rgb8_icc_srgb_96dpi.tif", 128, 128, 8, "RGB", false, "sRGB IEC61966-2.1"},
        {"png_rgba_icc_exif_144dpi.png", 640, 513, 8, "RGB", true, "Display"},
        {"png_gray_alpha_72dpi.png", 8, 12, 8, "Gray", true, ""},
        {"gif_logo_transparent.gif", 135, 135, 8, "RGB", true, ""},
        {"psd_rgb8_96dpi.psd", 128, 128, 8, "RGB", false, "sRGB IEC61966-2.1"},
    };
    // Each case checks size, depth, colour model, alpha and profile name together, so one file's
    // trace shows every mismatch at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDictionaryPtr image = imageOf(c.name);
        ASSERT_TRUE(image);
        const QVariantMap& v = image->values;
        EXPECT_EQ(v.value(QStringLiteral("PixelWidth")).toInt(), c.width);
        EXPECT_EQ(v.value(QStringLiteral("PixelHeight")).toInt(), c.height);
        EXPECT_EQ(v.value(QStringLiteral("Depth")).toInt(), c.depth);
        EXPECT_EQ(v.value(QStringLiteral("ColorModel")).toString(), QString::fromLatin1(c.colorModel));
        EXPECT_EQ(v.value(QStringLiteral("HasAlpha")).toBool(), c.hasAlpha);
        EXPECT_EQ(v.value(QStringLiteral("ProfileName")).toString(), QString::fromLatin1(c.profileName));
    }
    // The orientation comes as the stored tag value.
    EXPECT_EQ(imageOf("jpeg_sony_cybershot_orientation6.jpg")->values.value(QStringLiteral("Orientation")).toInt(), 6);
}

// Camera settings against exiftool's numbers.
TEST(MetadataReaderTest, ExifValuesMatchExiftool)
{
    for (const char* name : {"jpeg_sony_dsc-hx5v_gps.jpg", "jpeg_fujifilm_s2pro_gps_iptc.jpg",
                             "jpeg_canon_eos_d60_300dpi.jpg", "jpeg_sony_cybershot_orientation6.jpg"}) {
        SCOPED_TRACE(name);
        const PropertyDictionaryPtr image = imageOf(name);
        const QJsonObject reference = exiftool(name);
        ASSERT_FALSE(reference.isEmpty());
        // Rational values are compared as doubles within expectClose's tolerance.
        expectClose(valueIn(image, "{Exif}", "ExposureTime"), reference.value("EXIF:ExposureTime").toDouble());
        expectClose(valueIn(image, "{Exif}", "FNumber"), reference.value("EXIF:FNumber").toDouble());
        expectClose(valueIn(image, "{Exif}", "FocalLength"), reference.value("EXIF:FocalLength").toDouble());
        // The reader gives the ISO speeds as an array.
        const QVariantList iso = valueIn(image, "{Exif}", "ISOSpeedRatings").toList();
        ASSERT_EQ(iso.size(), 1);
        // exiftool names this tag ISO where the reader uses ISOSpeedRatings, and the reader gives
        // it as a one-element list.
        EXPECT_EQ(iso.first().toInt(), reference.value("EXIF:ISO").toInt());
        EXPECT_EQ(valueIn(image, "{Exif}", "Flash").toInt(), reference.value("EXIF:Flash").toInt());
        EXPECT_EQ(valueIn(image, "{Exif}", "MeteringMode").toInt(), reference.value("EXIF:MeteringMode").toInt());
        // exiftool's ExifImageWidth is the reader's PixelXDimension.
        EXPECT_EQ(valueIn(image, "{Exif}", "PixelXDimension").toInt(), reference.value("EXIF:ExifImageWidth").toInt());
        EXPECT_EQ(valueIn(image, "{Exif}", "DateTimeOriginal").toString(),
                  reference.value("EXIF:DateTimeOriginal").toString());
        EXPECT_EQ(valueIn(image, "{TIFF}", "Make").toString(), reference.value("EXIF:Make").toString());
        EXPECT_EQ(valueIn(image, "{TIFF}", "Model").toString(), reference.value("EXIF:Model").toString());
    }
    // Versions come as their digits; the reader's key names where they differ from exiv2's.
    const PropertyDictionaryPtr sony = imageOf("jpeg_sony_dsc-hx5v_gps.jpg");
    // The version comes as a list of long long numbers, one per digit.
    EXPECT_EQ(valueIn(sony, "{Exif}", "ExifVersion").toList(), (QVariantList{2LL, 2LL, 1LL}));
    EXPECT_EQ(valueIn(sony, "{Exif}", "FlashPixVersion").toList(), (QVariantList{1LL, 0LL}));
    // The exiv2 spelling FlashpixVersion is no key of the group; exivKeys maps the reader's name
    // back to exiv2's key, as checked below.
    EXPECT_FALSE(valueIn(sony, "{Exif}", "FlashpixVersion").isValid());
    EXPECT_EQ(valueIn(sony, "{Exif}", "ComponentsConfiguration").toList(), (QVariantList{1LL, 2LL, 3LL, 0LL}));
    EXPECT_EQ(valueIn(sony, "{Exif}", "SceneType").toInt(), 1);
    // The maker note is not passed on as a value of the group.
    EXPECT_FALSE(valueIn(sony, "{Exif}", "MakerNote").isValid());
    EXPECT_EQ(sony->group(QStringLiteral("{Exif}"))->exivKeys.value(QStringLiteral("FlashPixVersion")),
              QStringLiteral("Exif.Photo.FlashpixVersion"));
    // The PNG's Exif block is read the same way as a JPEG's.
    EXPECT_EQ(valueIn(imageOf("png_rgba_icc_exif_144dpi.png"), "{Exif}", "UserComment").toString(),
              QStringLiteral("Screenshot"));
}

TEST(MetadataReaderTest, GpsValuesMatchExiftoolWithTheHemisphereInTheRef)
{
    struct Case {
        const char* name;
        const char* latitudeRef;
        const char* longitudeRef;
    };
    for (const Case& c : {Case{"jpeg_sony_dsc-hx5v_gps.jpg", "N", "E"}, Case{"jpeg_fujifilm_s2pro_gps_iptc.jpg", "N", "W"}}) {
        SCOPED_TRACE(c.name);
        const PropertyDictionaryPtr image = imageOf(c.name);
        const QJsonObject reference = exiftool(c.name);
        // exiftool's EXIF values are unsigned; its composite longitude carries the sign.
        expectClose(valueIn(image, "{GPS}", "Latitude"), reference.value("EXIF:GPSLatitude").toDouble());
        expectClose(valueIn(image, "{GPS}", "Longitude"), reference.value("EXIF:GPSLongitude").toDouble());
        // Positive even for the W case: the hemisphere is given only by LongitudeRef.
        EXPECT_GT(valueIn(image, "{GPS}", "Longitude").toDouble(), 0);
        EXPECT_EQ(valueIn(image, "{GPS}", "LatitudeRef").toString(), QString::fromLatin1(c.latitudeRef));
        EXPECT_EQ(valueIn(image, "{GPS}", "LongitudeRef").toString(), QString::fromLatin1(c.longitudeRef));
        EXPECT_EQ(valueIn(image, "{GPS}", "TimeStamp").toString(), reference.value("EXIF:GPSTimeStamp").toString());
        EXPECT_EQ(valueIn(image, "{GPS}", "MapDatum").toString(), reference.value("EXIF:GPSMapDatum").toString());
        // Keys drop the GPS prefix of exiv2's names, so the prefixed form must not appear.
        EXPECT_FALSE(valueIn(image, "{GPS}", "GPSLatitude").isValid());
    }
    const PropertyDictionaryPtr sony = imageOf("jpeg_sony_dsc-hx5v_gps.jpg");
    expectClose(valueIn(sony, "{GPS}", "Altitude"), 93.3);
    expectClose(valueIn(sony, "{GPS}", "ImgDirection"), 46.5);
    // The date stamp stays in its stored colon form.
    EXPECT_EQ(valueIn(sony, "{GPS}", "DateStamp").toString(), QStringLiteral("2010:05:15"));
    // The GPS version is a list of four numbers, like the Exif versions.
    EXPECT_EQ(valueIn(sony, "{GPS}", "GPSVersion").toList(), (QVariantList{2LL, 2LL, 0LL, 0LL}));
    EXPECT_EQ(sony->group(QStringLiteral("{GPS}"))->exivKeys.value(QStringLiteral("Latitude")),
              QStringLiteral("Exif.GPSInfo.GPSLatitude"));
    // A file without GPS data gets no {GPS} group at all, not an empty one.
    EXPECT_FALSE(imageOf("jpeg_canon_eos_d60_300dpi.jpg")->group(QStringLiteral("{GPS}")));
}

// A GPS time stamp whose parts are far beyond a clock (4294967295/1 each) is no clock reading: it
// keeps its plain numbers, and neither the read nor the decode is harmed.
TEST(MetadataReaderTest, AGpsTimeStampBeyondAnyClockGivesNoTimeStamp)
{
    const PropertyDictionaryPtr image = imageOf("jpeg_gps_timestamp_out_of_range.jpg");
    ASSERT_TRUE(image);
    EXPECT_FALSE(valueIn(image, "{GPS}", "TimeStamp").isValid());
    // The other GPS fields of the same file are still read.
    EXPECT_EQ(valueIn(image, "{GPS}", "GPSVersion").toList(), (QVariantList{2LL, 3LL, 0LL, 0LL}));

    // The same file also goes through the full decoder, which must still give its 8x8 picture.
    const DecodedImage decoded = ImageDecoder::decode(fixture("jpeg_gps_timestamp_out_of_range.jpg"));
    EXPECT_EQ(decoded.picture.size(), QSize(8, 8));
}

TEST(MetadataReaderTest, IptcUsesTheReadersNames)
{
    const PropertyDictionaryPtr image = imageOf("jpeg_fujifilm_s2pro_gps_iptc.jpg");
    const QJsonObject reference = exiftool("jpeg_fujifilm_s2pro_gps_iptc.jpg");
    EXPECT_EQ(valueIn(image, "{IPTC}", "ObjectName").toString(), reference.value("IPTC:ObjectName").toString());
    EXPECT_EQ(valueIn(image, "{IPTC}", "Caption/Abstract").toString(), reference.value("IPTC:Caption-Abstract").toString());
    // Repeatable datasets such as Byline and Keywords come as string lists even when the file has
    // one entry.
    EXPECT_EQ(valueIn(image, "{IPTC}", "Byline").toStringList(), QStringList{reference.value("IPTC:By-line").toString()});
    EXPECT_EQ(valueIn(image, "{IPTC}", "Keywords").toStringList(), QStringList{reference.value("IPTC:Keywords").toString()});
    EXPECT_EQ(valueIn(image, "{IPTC}", "Province/State").toString(), reference.value("IPTC:Province-State").toString());
    EXPECT_EQ(valueIn(image, "{IPTC}", "Country/PrimaryLocationName").toString(),
              reference.value("IPTC:Country-PrimaryLocationName").toString());
    EXPECT_EQ(valueIn(image, "{IPTC}", "CopyrightNotice").toString(), reference.value("IPTC:CopyrightNotice").toString());
    // The creation date stays in its stored digits.
    EXPECT_EQ(valueIn(image, "{IPTC}", "DateCreated").toString(), QStringLiteral("20020916"));
    EXPECT_EQ(image->group(QStringLiteral("{IPTC}"))->exivKeys.value(QStringLiteral("Keywords")),
              QStringLiteral("Iptc.Application2.Keywords"));
    // The record version is no dataset the reader lists.
    EXPECT_FALSE(valueIn(image, "{IPTC}", "RecordVersion").isValid());
    // The PNG's keyword dataset comes back as one entry holding the whole stored string, commas
    // included.
    EXPECT_EQ(valueIn(imageOf("png_rgba_icc_exif_144dpi.png"), "{IPTC}", "Keywords").toStringList(),
              QStringList{QStringLiteral("Autumn, tree, le")});
}

// Lens and serial data from a maker note go to the auxiliary group under the reader's names.
TEST(MetadataReaderTest, MakerNoteLensAndSerialDataFormTheAuxiliaryGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("canon.jpg"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // Qt writes a plain JPEG; exiv2 then adds the maker-note tags below.
    ASSERT_TRUE(picture.save(path, "JPEG"));
    {
        // Mutes exiv2's log output for the writes below.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Canon.OwnerName"] = "Ada Lovelace";
        exif["Exif.Canon.SerialNumber"] = static_cast<uint32_t>(1234567);
        exif["Exif.Canon.FirmwareVersion"] = "Firmware 1.1.1";
        exif["Exif.Canon.LensModel"] = "EF24-105mm f/4L IS USM";
        // writeMetadata rewrites the file; the exiv2 image is released at the closing brace,
        // before the reader opens the file.
        image->writeMetadata();
    }
    const PropertyDictionaryPtr image = MetadataReader::read(path).images.value(0);
    ASSERT_TRUE(image);
    // The serial, written as a 32-bit number, comes back as an integer.
    EXPECT_EQ(valueIn(image, "{ExifAux}", "SerialNumber").toLongLong(), 1234567);
    EXPECT_EQ(valueIn(image, "{ExifAux}", "OwnerName").toString(), QStringLiteral("Ada Lovelace"));
    // The reader's name Firmware stands for exiv2's FirmwareVersion, as the exivKeys check shows.
    EXPECT_EQ(valueIn(image, "{ExifAux}", "Firmware").toString(), QStringLiteral("Firmware 1.1.1"));
    EXPECT_EQ(valueIn(image, "{ExifAux}", "LensModel").toString(), QStringLiteral("EF24-105mm f/4L IS USM"));
    EXPECT_EQ(image->group(QStringLiteral("{ExifAux}"))->exivKeys.value(QStringLiteral("Firmware")),
              QStringLiteral("Exif.Canon.FirmwareVersion"));
    // A file without these maker-note fields gets no {ExifAux} group.
    EXPECT_FALSE(imageOf("jpeg_sony_dsc-hx5v_gps.jpg")->group(QStringLiteral("{ExifAux}")));
}

TEST(MetadataReaderTest, ContainerGroupsOfJpegAndPng)
{
    const PropertyDictionaryPtr jpeg = imageOf("jpeg_truncated.jpg");
    // Units 0 with density 1 give only an aspect ratio, which is why this file's DPIWidth was 72
    // above.
    EXPECT_EQ(valueIn(jpeg, "{JFIF}", "DensityUnit").toInt(), 0);
    EXPECT_EQ(valueIn(jpeg, "{JFIF}", "XDensity").toInt(), 1);
    // The fixture is a progressive JPEG, and the {JFIF} group records that.
    EXPECT_TRUE(valueIn(jpeg, "{JFIF}", "IsProgressive").toBool());
    const PropertyDictionaryPtr png = imageOf("png_gray_alpha_72dpi.png");
    EXPECT_EQ(valueIn(png, "{PNG}", "XPixelsPerMeter").toInt(), 2835);
    // PNG's gAMA chunk stores gamma times 100000 as an integer, here 45455.
    EXPECT_NEAR(valueIn(png, "{PNG}", "Gamma").toDouble(), 0.45455, 1e-9);
    EXPECT_EQ(valueIn(png, "{PNG}", "Comment").toString(), QStringLiteral("Created with GIMP"));
    // The PNG time comes in the same colon form as Exif dates.
    EXPECT_EQ(valueIn(png, "{PNG}", "ModificationTime").toString(), QStringLiteral("2013:01:01 04:08:30"));
}

// A TIFF's {TIFF} group holds what describes the picture, not where its strips lie.
TEST(MetadataReaderTest, TiffGroupLeavesTheFileLayoutOut)
{
    const PropertyDictionaryPtr image = imageOf("tiff_gray8_125dpi.tif");
    const PropertyDictionaryPtr tiff = image->group(QStringLiteral("{TIFF}"));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->values.value(QStringLiteral("PhotometricInterpretation")).toInt(), 1);
    EXPECT_EQ(tiff->values.value(QStringLiteral("ResolutionUnit")).toInt(), 2);
    // The strip layout and the sample and size tags are all absent; the size is given by the
    // top-level PixelWidth and PixelHeight.
    for (const char* layout : {"StripOffsets", "StripByteCounts", "RowsPerStrip", "BitsPerSample", "ImageWidth"})
        EXPECT_FALSE(tiff->values.contains(QString::fromLatin1(layout))) << layout;
}

// The whole blocks are kept for a writer: the Exif block decodes with exiv2 to the same tags,
// the IPTC block to the same datasets.
TEST(MetadataReaderTest, KeepsTheSourceBlocksWhole)
{
    const PropertyDictionaryPtr fuji = imageOf("jpeg_fujifilm_s2pro_gps_iptc.jpg");
    const Exiv2::ExifData exif = decodeExif(fuji->exifBlock);
    const auto exposure = exif.findKey(Exiv2::ExifKey("Exif.Photo.ExposureTime"));
    ASSERT_NE(exposure, exif.end());
    // The stored rational within 1e-6.
    EXPECT_NEAR(exposure->toFloat(), 0.04424472866, 1e-6);
    EXPECT_NE(exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef")), exif.end());
    Exiv2::IptcData iptc;
    // IptcParser::decode returns 0 when the block decodes.
    ASSERT_EQ(Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte*>(fuji->iptcBlock.constData()),
                                        static_cast<uint32_t>(fuji->iptcBlock.size())),
              0);
    const auto keywords = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords"));
    ASSERT_NE(keywords, iptc.end());
    EXPECT_EQ(keywords->toString(), "Harvest");
    // The packet as the file stores it (Photoshop 7's, with its old x:xapmeta element and toolkit).
    EXPECT_TRUE(fuji->xmpPacket.startsWith("<?xpacket begin="));
    EXPECT_TRUE(fuji->xmpPacket.contains("x:xaptk='XMP toolkit 2.8.2-33, framework 1.5'"));
    // The exact size shows the packet is handed on as stored, not rebuilt.
    EXPECT_EQ(fuji->xmpPacket.size(), 7602);
    EXPECT_EQ(fuji->iccProfile.size(), 3144);

    // From a TIFF source the block carries its tags but none of the source file's layout.
    const PropertyDictionaryPtr tiff = imageOf("tiff_rgb16_deflate_72dpi.tif");
    const Exiv2::ExifData fromTiff = decodeExif(tiff->exifBlock);
    // Descriptive tags such as Software stay in a TIFF's block.
    EXPECT_NE(fromTiff.findKey(Exiv2::ExifKey("Exif.Image.Software")), fromTiff.end());
    // The tile offsets of the source file are not carried over.
    EXPECT_EQ(fromTiff.findKey(Exiv2::ExifKey("Exif.Image.TileOffsets")), fromTiff.end());

    // Photoshop: profile and Exif from its image resources.
    const PropertyDictionaryPtr psd = imageOf("psd_rgb8_96dpi.psd");
    // The profile and the Exif block are both taken from the file's image resources.
    EXPECT_FALSE(psd->iccProfile.isEmpty());
    EXPECT_NE(decodeExif(psd->exifBlock).findKey(Exiv2::ExifKey("Exif.Image.Software")), decodeExif(psd->exifBlock).end());
    // A PNG's eXIf chunk and iCCP profile.
    const PropertyDictionaryPtr png = imageOf("png_rgba_icc_exif_144dpi.png");
    EXPECT_FALSE(png->exifBlock.isEmpty());
    // The exact size of the iCCP profile, kept whole.
    EXPECT_EQ(png->iccProfile.size(), 4088);
}

TEST(MetadataReaderTest, EveryPageOfATiffHasItsDictionary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tif);
    struct Page {
        int width, height, samples;
        float resolution;
        int unit;
    };
    // Second page: 50 pixels per centimetre, so 50 times 2.54 = 127 dpi, as checked below.
    for (const Page& page : {Page{8, 6, 3, 200.f, RESUNIT_INCH}, Page{4, 3, 1, 50.f, RESUNIT_CENTIMETER}}) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, page.resolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, page.resolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, page.unit);
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "page test");
        // Every sample of every row has the value 100; only the page layout matters here.
        std::vector<unsigned char> row(static_cast<size_t>(page.width * page.samples), 100);
        for (int y = 0; y < page.height; ++y) TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
        // TIFFWriteDirectory ends the page, so the next pass of the loop starts a new directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);

    const ImageSourceProperties properties = MetadataReader::read(path);
    // One dictionary for each of the two pages written.
    ASSERT_EQ(properties.images.size(), 2);
    EXPECT_EQ(properties.images[0]->values.value(QStringLiteral("PixelWidth")).toInt(), 8);
    EXPECT_DOUBLE_EQ(properties.images[0]->values.value(QStringLiteral("DPIWidth")).toDouble(), 200);
    const PropertyDictionaryPtr second = properties.images[1];
    EXPECT_EQ(second->values.value(QStringLiteral("PixelWidth")).toInt(), 4);
    EXPECT_EQ(second->values.value(QStringLiteral("PixelHeight")).toInt(), 3);
    EXPECT_EQ(second->values.value(QStringLiteral("ColorModel")).toString(), QStringLiteral("Gray"));
    EXPECT_DOUBLE_EQ(second->values.value(QStringLiteral("DPIWidth")).toDouble(), 127);
    EXPECT_EQ(valueIn(second, "{TIFF}", "Software").toString(), QStringLiteral("page test"));
    // The file-level colour model is RGB although the second page is grey.
    EXPECT_EQ(properties.colorSpaceModel, QStringLiteral("RGB"));
}

TEST(MetadataReaderTest, AFileThatIsNoImageHasNoImages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here\n");
    file.close();
    const ImageSourceProperties properties = MetadataReader::read(path);
    EXPECT_TRUE(properties.images.isEmpty());
    // Neither images nor a colour model come from a file that is no image.
    EXPECT_TRUE(properties.colorSpaceModel.isEmpty());
}

// The decoder hands on the same dictionaries, read once with the decode.
TEST(MetadataReaderTest, DecoderGivesTheSameDictionaries)
{
    const QString path = fixture("jpeg_sony_dsc-hx5v_gps.jpg");
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(path);
    const PropertyDictionaryPtr read = MetadataReader::read(path).images.value(0);
    ASSERT_TRUE(decoded.imageProperties);
    ASSERT_TRUE(read);
    // The key lists, the Exif block and one GPS value are compared, not every value.
    EXPECT_EQ(decoded.imageProperties->values.keys(), read->values.keys());
    EXPECT_EQ(decoded.imageProperties->exifBlock, read->exifBlock);
    EXPECT_EQ(valueIn(decoded.imageProperties, "{GPS}", "Latitude"), valueIn(read, "{GPS}", "Latitude"));
}
