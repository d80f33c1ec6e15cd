// Exif on the way out: a PNG carries it in the standard eXIf chunk, and an original whose Exif block
// is damaged is still saved, without that block and with a line in the log.
#include "platform/imaging/ImageDestination.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using platform::ImageDestination;
using platform::PropertyDictionary;
using namespace writetest;

namespace {

// A small Exif block of our own: camera make and a picture width, little-endian.
QByteArray exifBlock()
{
    // Orientation 6 and a width of 4000 are set so the test can see whether the writer replaces
    // them with the saved picture's values.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Pikselora test camera";
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(6);
    exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(4000);
    Exiv2::Blob blob;
    // Encodes the tags as a little-endian TIFF-structured block.
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
}

// The chunks of a PNG file: type and body, in order.
QList<QPair<QByteArray, QByteArray>> pngChunks(const QByteArray& png)
{
    QList<QPair<QByteArray, QByteArray>> chunks;
    // Chunks start after the 8-byte PNG signature.
    int at = 8;
    // Each chunk needs 12 bytes besides its body: a 4-byte length, a 4-byte type and a 4-byte CRC.
    while (at + 12 <= png.size()) {
        const auto* b = reinterpret_cast<const uchar*>(png.constData() + at);
        // The length is stored big-endian.
        const int length = static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        // A length of 2^31 or more turns negative as an int; a negative or overrunning length
        // stops the walk.
        if (length < 0 || at + 12 + length > png.size()) break;
        // The type sits at offset 4 and the body at offset 8; the CRC is not checked.
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

TEST(ImageDestinationExif, APngCarriesExifInItsEXIfChunk)
{
    auto dict = std::make_shared<PropertyDictionary>();
    dict->exifBlock = exifBlock();
    dict->xmpPacket = QByteArrayLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/png\"/></rdf:RDF></x:xmpmeta>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.png"));
    const QImage picture = gradientPicture(30, 20);
    ImageDestination destination(path, QStringLiteral("public.png"), 1);
    destination.addImage(picture, dict);
    ASSERT_TRUE(destination.finalize()) << destination.errorText().toStdString();

    const auto chunks = pngChunks(readAll(path));
    int exifChunks = 0;
    int idatAt = -1;
    int exifAt = -1;
    for (int i = 0; i < chunks.size(); ++i) {
        const QByteArray& type = chunks[i].first;
        if (type == "eXIf") {
            ++exifChunks;
            exifAt = i;
        }
        if (type == "IDAT" && idatAt < 0) idatAt = i;
        // No Exif in the old text chunks.
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            EXPECT_FALSE(chunks[i].second.startsWith("Raw profile type exif")) << type.constData();
        }
    }
    ASSERT_EQ(exifChunks, 1);
    EXPECT_LT(exifAt, idatAt);  // PNG wants it before the image data

    // The chunk holds a TIFF-structured block that an independent decoder reads, fitted to the picture.
    const QByteArray body = chunks[exifAt].second;
    EXPECT_TRUE(body.startsWith("II*") || body.startsWith("MM\0*"));
    Exiv2::ExifData back;
    Exiv2::ExifParser::decode(back, reinterpret_cast<const Exiv2::byte*>(body.constData()),
                              static_cast<uint32_t>(body.size()));
    EXPECT_EQ(back["Exif.Image.Make"].toString(), "Pikselora test camera");
    // Orientation comes back as 1 and PixelXDimension as 30, the saved picture's width, not the
    // source's 6 and 4000.
    EXPECT_EQ(back["Exif.Image.Orientation"].toLong(), 1);
    EXPECT_EQ(back["Exif.Photo.PixelXDimension"].toLong(), 30);
    // PNG is lossless, so the pixels must match exactly.
    EXPECT_EQ(maxChannelError(QImage(path), picture), 0);
}

class DamagedExif : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedExif, IsLeftOutAndLoggedAndThePictureIsSaved)
{
    const QString type = QLatin1String(GetParam());
    auto dict = std::make_shared<PropertyDictionary>();
    // Bytes that are not a TIFF-structured block.
    dict->exifBlock = QByteArray("this is no TIFF-structured block at all");
    dict->iptcBlock = QByteArray();
    dict->values.insert(QStringLiteral("DPIWidth"), 300);
    dict->values.insert(QStringLiteral("DPIHeight"), 300);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop"));
    const QImage picture = gradientPicture(24, 16);

    // Clearing the recorded log first makes the count below belong to this save alone.
    testenv::recorded().clear();
    ImageDestination destination(path, type, 1);
    destination.addImage(picture, dict);
    ASSERT_TRUE(destination.finalize()) << destination.errorText().toStdString();
    // Exactly one log line: the dropped Exif is reported once, with no other messages.
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    EXPECT_TRUE(testenv::recorded().logLines.first().contains(QStringLiteral("Exif")));

    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), picture.size());
    // JPEG is lossy, so only the other types are compared exactly.
    if (type != QLatin1String("public.jpeg")) {
        EXPECT_EQ(maxChannelError(back, picture), 0);
    }
}

// Runs once for each of the three type identifiers; typeIdentifierTestName supplies the instance
// names.
INSTANTIATE_TEST_SUITE_P(Types, DamagedExif, ::testing::Values("public.jpeg", "public.png", "public.tiff"),
                         typeIdentifierTestName);

} // namespace
