// Files whose headers lie, through the real import: pictures declared far beyond what may be
// decoded are refused before any pixels are allocated, with the import's log line for an
// unreadable file, whichever reader would decode them (the import's own header parser, or Qt's
// plug-ins for BMP and PPM); chains of directories or frames that loop or run into the thousands,
// and Exif blocks whose offsets point outside themselves or back at themselves, end in bounded
// time with the picture that is really there. Every file is made by the test.
#include "document/ImageDocument.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using platform::PictureSizeLimit;

constexpr qint64 kMiB = 1024 * 1024;

// Longer than any of these imports takes when it stops where it should; a reader that followed a
// loop or allocated the declared picture would take far longer (or never end).
constexpr qint64 kBoundMs = 20000LL * testenv::timeScale();

// --- TIFF -----------------------------------------------------------------------------------

struct TiffEntry {
    quint16 tag, type;
    quint32 count, value;
};

void writeEntries(QDataStream& out, const std::vector<TiffEntry>& entries, quint32 next)
{
    out << quint16(entries.size());
    for (const TiffEntry& e : entries) {
        out << e.tag << e.type << e.count;
        if (e.type == 3 && e.count == 1) out << quint16(e.value) << quint16(0);
        else out << e.value;
    }
    out << next;
}

// An uncompressed 4 × 4 8-bit grey TIFF with `directories` directories, all describing the same
// 16 bytes of pixels. The last directory's "next" offset is loopTo (an index of an earlier
// directory), or 0 (the chain ends) when loopTo is negative.
QByteArray tiffWithDirectories(int directories, int loopTo)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixelsAt = 8;
    const quint32 firstIfd = pixelsAt + 16;
    const quint32 ifdSize = 2 + 9 * 12 + 4;
    out.writeRawData("II", 2);
    out << quint16(42) << firstIfd;
    for (int i = 0; i < 16; ++i) out << quint8(i * 16);
    for (int i = 0; i < directories; ++i) {
        const quint32 next = i + 1 < directories ? firstIfd + (i + 1) * ifdSize
                             : loopTo >= 0       ? firstIfd + quint32(loopTo) * ifdSize
                                                 : 0;
        writeEntries(out,
                     {{256, 4, 1, 4}, {257, 4, 1, 4}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                      {273, 4, 1, pixelsAt}, {277, 3, 1, 1}, {278, 4, 1, 4}, {279, 4, 1, 16}},
                     next);
    }
    return bytes;
}

// An uncompressed 8-bit grey tiled TIFF of width × height pixels in 256 × 256 tiles, whose tiles
// all point at the same single tile of bytes: a small file that decodes to a huge picture.
QByteArray tiffWithEveryTileInOnePlace(quint32 width, quint32 height)
{
    const quint32 tile = 256;
    const quint32 tiles = ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 ifd = 8;
    const quint32 offsetsAt = ifd + 2 + 10 * 12 + 4;
    const quint32 countsAt = offsetsAt + 4 * tiles;
    const quint32 tileAt = countsAt + 4 * tiles;
    out.writeRawData("II", 2);
    out << quint16(42) << ifd;
    writeEntries(out,
                 {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                  {277, 3, 1, 1}, {322, 4, 1, tile}, {323, 4, 1, tile},
                  {324, 4, tiles, tiles == 1 ? tileAt : offsetsAt}, {325, 4, tiles, tiles == 1 ? tile * tile : countsAt}},
                 0);
    for (quint32 i = 0; i < tiles; ++i) out << tileAt;
    for (quint32 i = 0; i < tiles; ++i) out << tile * tile;
    for (quint32 i = 0; i < tile * tile; ++i) out << quint8(i & 0xff);
    return bytes;
}

// --- PNG ------------------------------------------------------------------------------------

quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void pngChunk(QDataStream& out, const char* type, const QByteArray& data)
{
    out << quint32(data.size());
    const QByteArray typed = QByteArray(type, 4) + data;
    out.writeRawData(typed.constData(), typed.size());
    out << crc32Of(typed);
}

// An 8-bit RGBA PNG whose header declares width × height pixels and whose one data chunk holds a
// single compressed row: a few dozen bytes for any declared size.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.writeRawData("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    QDataStream h(&header, QIODevice::WriteOnly);
    h << width << height << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    pngChunk(out, "IHDR", header);
    // qCompress puts the length before the zlib stream.
    pngChunk(out, "IDAT", qCompress(QByteArray(1 + 4 * 16, '\0')).mid(4));
    pngChunk(out, "IEND", QByteArray());
    return bytes;
}

// --- GIF ------------------------------------------------------------------------------------

// A GIF89a with a logical screen of width × height and `frames` frames of one pixel each.
QByteArray gif(quint16 width, quint16 height, int frames)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("GIF89a", 6);
    out << width << height << quint8(0) << quint8(0) << quint8(0);  // no global colour table
    for (int i = 0; i < frames; ++i) {
        // Image descriptor at (0, 0), 1 × 1, with a local table of two colours.
        out << quint8(0x2c) << quint16(0) << quint16(0) << quint16(1) << quint16(1) << quint8(0x80);
        out << quint8(0) << quint8(0) << quint8(0) << quint8(255) << quint8(255) << quint8(255);
        // LZW code size 2: clear (4), index 0, end (5) in 3-bit codes, least significant bit first.
        out << quint8(2) << quint8(2) << quint8(0x44) << quint8(0x01) << quint8(0);
    }
    out << quint8(0x3b);
    return bytes;
}

// --- Formats only Qt's plug-ins read -------------------------------------------------------

// A 24-bit BMP whose header declares width × height pixels, followed by one pixel.
QByteArray bmpDeclaring(qint32 width, qint32 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(14 + 40 + 3) << quint32(0) << quint32(14 + 40);
    out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(2835)
        << qint32(2835) << quint32(0) << quint32(0);
    out << quint8(1) << quint8(2) << quint8(3);
    return bytes;
}

// A binary PPM whose header declares width × height pixels, followed by one pixel.
QByteArray ppmDeclaring(int width, int height)
{
    return QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1() + QByteArray("\x01\x02\x03", 3);
}

// --- JPEG with an Exif block ------------------------------------------------------------------

// An 8 × 8 grey baseline JPEG with the given TIFF structure as its Exif block, right after SOI.
QByteArray jpegWithExif(const QByteArray& tiff)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(picture)) return QByteArray();
    QByteArray jpeg = buffer.data();
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(static_cast<char>((payload.size() + 2) >> 8));
    segment.append(static_cast<char>((payload.size() + 2) & 0xff));
    segment.append(payload);
    return jpeg.insert(2, segment);
}

// A little-endian TIFF structure: the header pointing at ifd0At, then the directories written by
// the callback from offset 8 on.
QByteArray exifTiff(quint32 ifd0At, const std::function<void(QDataStream&)>& body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II", 2);
    out << quint16(42) << ifd0At;
    body(out);
    return bytes;
}

// --- The cases --------------------------------------------------------------------------------

struct HostileCase {
    const char* name;                 // the file's name; its extension chooses the format flags
    std::function<QByteArray()> make;
    qint64 available;                 // the memory the system reports; -1 for the real amount
    const char* refusal;              // the log line's start for a refused file, nullptr when it imports
    int width, height;                // the imported picture when it imports
    int images;                       // the dictionaries the import keeps when it imports
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileImport : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { testenv::recorded().clear(); }
    void TearDown() override { PictureSizeLimit::setAvailableMemoryOverride(-1); }
    QTemporaryDir dir;
};

TEST_P(HostileImport, StopsInBoundedTimeAndRefusesWhatCannotBeHeld)
{
    const HostileCase& c = GetParam();
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    const QByteArray bytes = c.make();
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_LT(bytes.size(), 2 * 1024 * 1024) << "a bomb is a small file";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    PictureSizeLimit::setAvailableMemoryOverride(c.available);

    ImageDocument document;
    QElapsedTimer clock;
    clock.start();
    const bool imported = document.import(path);
    EXPECT_LT(clock.elapsed(), kBoundMs);

    if (c.refusal) {
        EXPECT_FALSE(imported);
        EXPECT_TRUE(document.wholePicture().isNull());
        ASSERT_EQ(testenv::recorded().logLines.size(), 1);
        EXPECT_EQ(testenv::recorded().logLines.first(),
                  QString::fromLatin1(c.refusal) + QString::fromLatin1(c.name) + QStringLiteral(")."));
        EXPECT_EQ(testenv::recorded().handedOver, QStringList{path});
    } else {
        EXPECT_TRUE(imported);
        EXPECT_EQ(document.wholePicture().size(), QSize(c.width, c.height));
        EXPECT_TRUE(testenv::recorded().logLines.isEmpty()) << testenv::recorded().logLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(document.facts().allImageProperties.size(), c.images);
    }
}

const char* const kTiffRefusal = "(Warning) For some unknown reason Pikselora cannot read this TIFF file (";
const char* const kPngRefusal = "(Warning) For some unknown reason Pikselora cannot read this PNG file (";
const char* const kOtherRefusal = "(Warning) For some unknown reason Pikselora cannot read this file (";

// Exif IFD0 offset far beyond the block.
QByteArray exifOffsetOutside()
{
    return jpegWithExif(exifTiff(0xfffffff0u, [](QDataStream&) {}));
}

// IFD0 whose values point outside the block (a description of 1000 bytes at 2 GiB, a count of a
// billion longs), whose Exif and GPS pointers point back at IFD0 itself, and whose next directory
// is itself.
QByteArray exifOffsetsAtThemselves()
{
    return jpegWithExif(exifTiff(8, [](QDataStream& out) {
        writeEntries(out,
                     {{0x010e, 2, 1000, 0x7ffffff0u}, {0x0112, 3, 1, 1}, {0x011a, 5, 0x40000000u, 8},
                      {0x8769, 4, 1, 8}, {0x8825, 4, 1, 8}},
                     8);
    }));
}

// The Exif sub-directory points at itself, its next at IFD0, and its only value at its own entry.
QByteArray exifSubDirectoryLoop()
{
    return jpegWithExif(exifTiff(8, [](QDataStream& out) {
        const quint32 exifAt = 8 + 2 + 12 + 4;
        writeEntries(out, {{0x8769, 4, 1, exifAt}}, 0);
        writeEntries(out, {{0x8769, 4, 1, exifAt}, {0x9286, 7, 64, exifAt + 2}}, 8);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileImport,
    ::testing::Values(
        HostileCase{"ifd_chain_loops_to_itself.tif", [] { return tiffWithDirectories(1, 0); }, -1, nullptr, 4, 4, 1},
        HostileCase{"ifd_chain_loops_back_to_the_first.tif", [] { return tiffWithDirectories(3, 0); }, -1, nullptr, 4, 4, 3},
        HostileCase{"five_thousand_ifds.tif", [] { return tiffWithDirectories(5000, -1); }, -1, nullptr, 4, 4, 1024},
        HostileCase{"every_tile_in_one_place_over_the_ceiling.tif", [] { return tiffWithEveryTileInOnePlace(20000, 20000); },
                    -1, kTiffRefusal, 0, 0, 0},
        HostileCase{"every_tile_in_one_place_beyond_the_memory.tif", [] { return tiffWithEveryTileInOnePlace(6000, 6000); },
                    300 * kMiB, kTiffRefusal, 0, 0, 0},
        HostileCase{"every_tile_in_one_place_ordinary.tif", [] { return tiffWithEveryTileInOnePlace(512, 512); }, -1,
                    nullptr, 512, 512, 1},
        HostileCase{"png_over_the_ceiling.png", [] { return pngDeclaring(20000, 20000); }, -1, kPngRefusal, 0, 0, 0},
        HostileCase{"png_at_the_format_limit.png", [] { return pngDeclaring(0x7fffffff, 0x7fffffff); }, -1, kPngRefusal, 0, 0, 0},
        HostileCase{"png_beyond_the_memory.png", [] { return pngDeclaring(6000, 6000); }, 300 * kMiB, kPngRefusal, 0, 0, 0},
        HostileCase{"bmp_over_the_ceiling.bmp", [] { return bmpDeclaring(30000, 30000); }, -1, kOtherRefusal, 0, 0, 0},
        HostileCase{"bmp_beyond_the_memory.bmp", [] { return bmpDeclaring(6000, 6000); }, 300 * kMiB, kOtherRefusal, 0, 0, 0},
        HostileCase{"ppm_over_the_ceiling.ppm", [] { return ppmDeclaring(30000, 30000); }, -1, kOtherRefusal, 0, 0, 0},
        HostileCase{"ppm_beyond_the_memory.ppm", [] { return ppmDeclaring(6000, 6000); }, 300 * kMiB, kOtherRefusal, 0, 0, 0},
        HostileCase{"gif_huge_logical_screen.gif", [] { return gif(65535, 65535, 1); }, -1, kOtherRefusal, 0, 0, 0},
        HostileCase{"gif_five_thousand_frames.gif", [] { return gif(1, 1, 5000); }, -1, nullptr, 1, 1, 1024},
        HostileCase{"jpeg_exif_offset_outside.jpg", exifOffsetOutside, -1, nullptr, 8, 8, 1},
        HostileCase{"jpeg_exif_offsets_at_themselves.jpg", exifOffsetsAtThemselves, -1, nullptr, 8, 8, 1},
        HostileCase{"jpeg_exif_sub_directory_loop.jpg", exifSubDirectoryLoop, -1, nullptr, 8, 8, 1}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

} // namespace
