// What the save in the source's type keeps as the source stores it, on files laid out as other
// programs write them (tests/data/make_stored_block_fixtures.py): the IPTC block and the XMP packet
// byte for byte (an XMP packet's layout properties, when it has them, changed in its text alone), the
// import's IPTC values as stored, a TIFF's white point and primaries, a PNG's text and colour chunks.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "support/Exiftool.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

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

// The source's central half saved in its own type into dir; the crop's size in size.
QString saveCrop(const QString& source, const QTemporaryDir& dir, QSize* size)
{
    ImageDocument document;
    if (!document.import(source)) return QString();
    const QSize whole = document.wholePicture().size();
    const QString target = dir.filePath(QStringLiteral("crop.") + QFileInfo(source).suffix());
    const CropExport::Result result = CropExport::exportCrop(
        document, QRectF(whole.width() / 4, whole.height() / 4, whole.width() / 2, whole.height() / 2),
        CropExport::sourceTypeFormat(document.facts()), 300.0, target);
    if (!result.written) {
        ADD_FAILURE() << s(result.error);
        return QString();
    }
    *size = QSize(whole.width() / 2, whole.height() / 2);
    return target;
}

// An IPTC block without the zero bytes that pad it to a field's size (a TIFF's LONG field).
QByteArray unpadded(QByteArray block)
{
    while (block.endsWith('\0')) block.chop(1);
    return block;
}

struct BlockCase {
    const char* fixture;
    // The packet's text that changes with the crop's layout, each "before|after" with {w} and {h}
    // for the crop's width and height; empty when the packet must come back byte for byte.
    std::vector<const char*> edits;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.fixture;
}

class StoredBlocks : public ::testing::TestWithParam<BlockCase> {};

// The IPTC block comes back byte for byte (a time without a zone gains none) and so does the XMP
// packet, its rdf:about, toolkit, namespaces and padding, but for the layout properties it holds.
TEST_P(StoredBlocks, IptcAndXmpComeBackAsStored)
{
    if (!exiftool::available()) GTEST_SKIP() << "exiftool is not installed";
    const BlockCase& c = GetParam();
    const QString source = testenv::fixture(QLatin1String(c.fixture));
    QTemporaryDir dir;
    QSize size;
    const QString target = saveCrop(source, dir, &size);
    ASSERT_FALSE(target.isEmpty());

    const QByteArray iptc = exiftool::binary(source, QStringLiteral("IPTC"));
    ASSERT_TRUE(iptc.contains("132723"));
    EXPECT_EQ(unpadded(exiftool::binary(target, QStringLiteral("IPTC"))), unpadded(iptc));

    QByteArray expected = exiftool::binary(source, QStringLiteral("XMP"));
    ASSERT_GT(expected.size(), 1000);
    for (const char* edit : c.edits) {
        QString change = QString::fromLatin1(edit);
        change.replace(QLatin1String("{w}"), QString::number(size.width()))
            .replace(QLatin1String("{h}"), QString::number(size.height()));
        const QByteArray before = change.section(QLatin1Char('|'), 0, 0).toLatin1();
        ASSERT_EQ(expected.count(before), 1) << edit;
        expected.replace(before, change.section(QLatin1Char('|'), 1, 1).toLatin1());
    }
    EXPECT_EQ(exiftool::binary(target, QStringLiteral("XMP")), expected);

    const QJsonObject tags = exiftool::read(target);
    EXPECT_EQ(tags.value(QStringLiteral("IPTC:TimeCreated")).toString(), QStringLiteral("13:27:23"));
    EXPECT_EQ(tags.value(QStringLiteral("IPTC:DigitalCreationTime")).toString(), QStringLiteral("13:27:23"));
    EXPECT_EQ(tags.value(QStringLiteral("IPTC:By-line")).toString(), QString::fromUtf8("\xc3\x85sa \xc3\x96" "berg"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StoredBlocks,
    ::testing::Values(
        // Adobe's packet, with nothing about the layout: byte for byte.
        BlockCase{"jpeg_iptc_xmp_as_stored.jpg", {}},
        BlockCase{"png_text_chunks_and_colour.png", {}},
        // The TIFF namespace under the prefix ns1, the orientation an attribute.
        BlockCase{"jpeg_xmp_layout_foreign_prefix.jpg",
                  {"ns1:Orientation='6'|ns1:Orientation='1'",
                   "<exif:PixelXDimension>3000<|<exif:PixelXDimension>{w}<",
                   "<exif:PixelYDimension>2000<|<exif:PixelYDimension>{h}<"}},
        BlockCase{"tiff_xmp_iptc_white_point.tif",
                  {"<tiff:ImageWidth>64<|<tiff:ImageWidth>{w}<", "<tiff:ImageLength>48<|<tiff:ImageLength>{h}<"}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) {
        std::string name = QFileInfo(QLatin1String(info.param.fixture)).completeBaseName().toStdString();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The import keeps the stored values for the information list: a time without a zone stays
// "132723", a UTF-8 name declared by the envelope reads as such.
TEST(StoredBlockImport, TheIptcGroupHoldsTheStoredValues)
{
    for (const char* fixture : {"jpeg_iptc_xmp_as_stored.jpg", "tiff_xmp_iptc_white_point.tif", "png_text_chunks_and_colour.png"}) {
        SCOPED_TRACE(fixture);
        ImageDocument document;
        ASSERT_TRUE(document.import(testenv::fixture(QLatin1String(fixture))));
        ASSERT_TRUE(document.facts().imageProperties);
        const platform::PropertyDictionaryPtr iptc = document.facts().imageProperties->group(QStringLiteral("{IPTC}"));
        ASSERT_TRUE(iptc);
        EXPECT_EQ(iptc->values.value(QStringLiteral("TimeCreated")).toString(), QStringLiteral("132723"));
        EXPECT_EQ(iptc->values.value(QStringLiteral("DigitalCreationTime")).toString(), QStringLiteral("132723"));
        EXPECT_EQ(iptc->values.value(QStringLiteral("DateCreated")).toString(), QStringLiteral("20210601"));
        EXPECT_EQ(iptc->values.value(QStringLiteral("Byline")).toList().value(0).toString(),
                  QString::fromUtf8("\xc3\x85sa \xc3\x96" "berg"));
        EXPECT_EQ(iptc->values.value(QStringLiteral("Keywords")).toList(),
                  QVariantList({QStringLiteral("harbour"), QStringLiteral("dawn")}));
    }
}

std::string exifText(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string("<missing>") : it->toString();
}

// A TIFF source's white point and primaries come along with the source's own rationals (libtiff
// alone would write 10502537/33554432 for 313/1000).
TEST(TiffSourceCrop, KeepsTheWhitePointAndPrimariesExactly)
{
    const QString source = testenv::fixture(QStringLiteral("tiff_xmp_iptc_white_point.tif"));
    QTemporaryDir dir;
    QSize size;
    const QString target = saveCrop(source, dir, &size);
    ASSERT_FALSE(target.isEmpty());
    EXPECT_EQ(exifText(source, "Exif.Image.WhitePoint"), "313/1000 329/1000");
    for (const char* key : {"Exif.Image.WhitePoint", "Exif.Image.PrimaryChromaticities"})
        EXPECT_EQ(exifText(target, key), exifText(source, key)) << key;
    if (exiftool::available()) {
        const QJsonObject before = exiftool::read(source);
        const QJsonObject after = exiftool::read(target);
        for (const char* tag : {"IFD0:WhitePoint", "IFD0:PrimaryChromaticities"})
            EXPECT_EQ(after.value(QLatin1String(tag)), before.value(QLatin1String(tag))) << tag;
    }
}

// The chunks of a PNG file in order, as type and data.
QList<QPair<QByteArray, QByteArray>> pngChunks(const QByteArray& png)
{
    QList<QPair<QByteArray, QByteArray>> chunks;
    for (int at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(png.constData() + at));
        if (length > quint32(png.size() - at - 12)) break;
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, static_cast<int>(length))});
        at += 12 + static_cast<int>(length);
    }
    return chunks;
}

// The texts and the colour and time chunks that a PNG copy carries: everything but the pixels'
// own layout and the metadata blocks written from their own data (XMP, raw profiles).
QList<QPair<QByteArray, QByteArray>> carried(const QByteArray& png)
{
    QList<QPair<QByteArray, QByteArray>> kept;
    for (const auto& chunk : pngChunks(png)) {
        const bool text = chunk.first == "tEXt" || chunk.first == "zTXt" || chunk.first == "iTXt";
        const QByteArray keyword = chunk.second.left(chunk.second.indexOf('\0'));
        if (text && (keyword == "XML:com.adobe.xmp" || keyword.startsWith("Raw profile type"))) continue;
        if (text || chunk.first == "tIME" || chunk.first == "cHRM" || chunk.first == "gAMA" || chunk.first == "sRGB"
            || chunk.first == "bKGD")
            kept.append(chunk);
    }
    return kept;
}

// A PNG source's text chunks (tEXt, zTXt, iTXt), tIME, cHRM, gAMA, sRGB and bKGD come into its PNG
// crop as they were, and read the same.
TEST(PngSourceCrop, CarriesTheTextTimeAndColourChunks)
{
    const QString source = testenv::fixture(QStringLiteral("png_text_chunks_and_colour.png"));
    QTemporaryDir dir;
    QSize size;
    const QString target = saveCrop(source, dir, &size);
    ASSERT_FALSE(target.isEmpty());
    const auto before = carried(readFile(source));
    ASSERT_EQ(before.size(), 9);
    EXPECT_EQ(carried(readFile(target)), before);
    if (exiftool::available()) {
        const QJsonObject tagsBefore = exiftool::read(source);
        const QJsonObject tagsAfter = exiftool::read(target);
        for (const char* tag : {"PNG:Comment", "PNG:Author-fi", "PNG:ModifyDate", "PNG:Gamma",
                                "PNG:WhitePointX", "PNG:BlueY", "PNG:SRGBRendering", "PNG:BackgroundColor",
                                "PNG:Datecreate", "XMP-dc:Title", "IPTC:ObjectName"}) {
            ASSERT_TRUE(tagsBefore.contains(QLatin1String(tag))) << tag;
            EXPECT_EQ(tagsAfter.value(QLatin1String(tag)), tagsBefore.value(QLatin1String(tag))) << tag;
        }
        EXPECT_TRUE(exiftool::warnings(tagsAfter).subtract(exiftool::warnings(tagsBefore)).isEmpty());
    }
}

} // namespace
