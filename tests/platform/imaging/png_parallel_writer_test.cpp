// A crop written as PNG on several cores is one valid zlib stream that every reader decodes to the
// picture: Qt's reader, libpng itself, GraphicsMagick's reader, and zlib's own inflate, which gets
// the very bytes a stream made on one thread gives. The file has the chunks Qt's writer gave it.
#include "platform/base/SafeFileWriter.h"
#include "platform/imaging/PngChunkFilter.h"
#include "platform/imaging/PngRowEncoder.h"
#include "platform/imaging/PngWriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using platform::PngRowEncoder;
using platform::PngWriter;

namespace {

// Smooth areas, gradients and grain, with alpha in every value when asked: every filter wins
// somewhere.
QImage picture(int width, int height, QImage::Format format)
{
    QImage p(width, height, QImage::Format_ARGB32);
    quint32 seed = 7;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(p.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = x % 97 < 40 ? 0 : int(seed >> 28);
            line[x] = qRgba((x * 3 + grain) & 0xFF, (y * 5 + grain) & 0xFF, ((x ^ y) + grain) & 0xFF, (x * 7 + y) & 0xFF);
        }
    }
    p.setDotsPerMeterX(11811);
    p.setDotsPerMeterY(3937);
    if (format == QImage::Format_RGB32) return p.convertToFormat(QImage::Format_RGB32);
    return format == QImage::Format_ARGB32 ? p : p.convertToFormat(format);
}

struct Chunk {
    QByteArray type, data;
};

QList<Chunk> chunksOf(const QByteArray& file)
{
    QList<Chunk> chunks;
    for (int at = 8; at + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const uchar*>(file.constData() + at);
        const int length = int((uint(p[0]) << 24) | (uint(p[1]) << 16) | (uint(p[2]) << 8) | p[3]);
        chunks.append({file.mid(at + 4, 4), file.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QByteArray stream(const QByteArray& file)
{
    QByteArray out;
    for (const Chunk& c : chunksOf(file))
        if (c.type == "IDAT") out += c.data;
    return out;
}

// The inflated bytes of a whole zlib stream; empty when it is not one (damaged, or followed by
// anything).
QByteArray inflated(const QByteArray& zlibStream, std::size_t expected)
{
    QByteArray out(static_cast<int>(expected) + 16, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return QByteArray();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibStream.constData()));
    z.avail_in = static_cast<uInt>(zlibStream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(static_cast<int>(out.size() - z.avail_out));
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

// libpng's own reading of the file, as 8-bit RGBA rows.
std::vector<unsigned char> readWithLibpng(const QString& path, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, QFile::encodeName(path).constData())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

std::vector<unsigned char> rgbaOf(const QImage& picture)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888);
    std::vector<unsigned char> out;
    for (int y = 0; y < p.height(); ++y) out.insert(out.end(), p.constScanLine(y), p.constScanLine(y) + p.width() * 4);
    return out;
}

// What Qt's writer made of the picture, through the same chunk editing as the writer did.
QByteArray qtsFile(const QImage& picture, bool withResolution, const QByteArray& profileChunk)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::PngChunkFilter filter(buffer);
    if (!withResolution) filter.dropChunks(QByteArrayLiteral("pHYs"));
    if (!profileChunk.isEmpty()) filter.insertAfterHeader(profileChunk);
    QImageWriter writer(&filter, QByteArrayLiteral("png"));
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Case {
    const char* name;
    int width, height;
    QImage::Format format;
    QPoint offset;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ParallelPng : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelPng, EveryReaderGetsThePictureAndTheChunksAreQts)
{
    const Case c = GetParam();
    QImage source = picture(c.width, c.height, c.format);
    source.setOffset(c.offset);
    QTemporaryDir dir;
    const QByteArray profile = platform::PngChunkFilter::iccpChunk(QColorSpace(QColorSpace::SRgb).iccProfile());
    const std::size_t rowBytes = std::size_t(c.width) * (source.hasAlphaChannel() ? 4 : 3) + 1;

    // One block on one thread: the stream as one deflate would make it.
    const QString single = dir.filePath(QStringLiteral("single.png"));
    {
        platform::SafeFileWriter out(single);
        ASSERT_TRUE(out.open());
        QString error;
        ASSERT_TRUE(PngRowEncoder::write(source, out, true, profile, &error, std::size_t(1) << 30, 1)) << error.toStdString();
        ASSERT_TRUE(out.commit());
    }
    const QByteArray reference = inflated(stream(readAll(single)), rowBytes * c.height);
    ASSERT_EQ(std::size_t(reference.size()), rowBytes * c.height);

    // Blocks of a row (the dictionary then spans several rows), of a few rows and of the default
    // size, on one thread and on four.
    for (const std::size_t blockBytes : {std::size_t(1), rowBytes * 3 + 5, std::size_t(0)}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << blockBytes << " bytes, " << threads << " threads");
            const QString path = dir.filePath(QStringLiteral("parallel.png"));
            {
                platform::SafeFileWriter out(path);
                ASSERT_TRUE(out.open());
                QString error;
                ASSERT_TRUE(PngRowEncoder::write(source, out, true, profile, &error, blockBytes, threads)) << error.toStdString();
                ASSERT_TRUE(out.commit());
            }
            const QByteArray file = readAll(path);
            EXPECT_EQ(inflated(stream(file), rowBytes * c.height), reference) << "zlib's inflate";

            const QImage qts = QImageReader(path).read();
            ASSERT_FALSE(qts.isNull());
            EXPECT_EQ(qts, source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32))
                << "Qt's reader";
            EXPECT_EQ(qts.dotsPerMeterX(), source.dotsPerMeterX());
            EXPECT_EQ(qts.dotsPerMeterY(), source.dotsPerMeterY());
            EXPECT_EQ(qts.offset(), source.offset());

            int width = 0, height = 0;
            EXPECT_EQ(readWithLibpng(path, &width, &height), rgbaOf(source)) << "libpng";

            const QList<Chunk> ours = chunksOf(file), before = chunksOf(qtsFile(source, true, profile));
            QList<QByteArray> ourTypes, beforeTypes;
            for (const Chunk& k : ours)
                if (k.type != "IDAT" || ourTypes.isEmpty() || ourTypes.last() != "IDAT") ourTypes << k.type;
            for (const Chunk& k : before)
                if (k.type != "IDAT" || beforeTypes.isEmpty() || beforeTypes.last() != "IDAT") beforeTypes << k.type;
            EXPECT_EQ(ourTypes, beforeTypes);
            for (const Chunk& k : before) {
                if (k.type == "IDAT") continue;
                for (const Chunk& o : ours) {
                    if (o.type == k.type) {
                        EXPECT_EQ(o.data, k.data) << k.type.toStdString();
                    }
                }
            }
        }
    }

    // GraphicsMagick's reader, where it is installed (as the install script does).
    if (!QStandardPaths::findExecutable(QStringLiteral("gm")).isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("for_gm.png"));
        ASSERT_TRUE(PngWriter::write(source, path));
        QProcess gm;
        gm.start(QStringLiteral("gm"), {QStringLiteral("convert"), path, QStringLiteral("-depth"), QStringLiteral("8"),
                                         QStringLiteral("rgba:-")});
        ASSERT_TRUE(gm.waitForFinished(60000));
        const QByteArray raw = gm.readAllStandardOutput();
        const std::vector<unsigned char> expected = rgbaOf(source);
        EXPECT_EQ(std::vector<unsigned char>(raw.begin(), raw.end()), expected) << "GraphicsMagick";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ParallelPng,
    ::testing::Values(Case{"rgb", 301, 203, QImage::Format_RGB32, {}}, Case{"rgba", 333, 117, QImage::Format_ARGB32, {}},
                      Case{"premultiplied", 120, 90, QImage::Format_ARGB32_Premultiplied, {}},
                      Case{"one_pixel", 1, 1, QImage::Format_RGB32, {}}, Case{"wide", 5400, 9, QImage::Format_RGB32, {}},
                      Case{"tall", 7, 1201, QImage::Format_ARGB32, {}},
                      Case{"offset", 50, 40, QImage::Format_RGB32, {3, -2}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The writer's choices for a crop: no resolution when none is asked for, and the profile after the
// header, as Qt's writer with the chunk editing gave.
TEST(ParallelPng, LeavesTheResolutionOutWhenAskedAsBefore)
{
    const QImage source = picture(64, 48, QImage::Format_RGB32);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.png"));
    ASSERT_TRUE(PngWriter::write(source, path, PngWriter::Resolution::None));
    QList<QByteArray> types;
    for (const Chunk& k : chunksOf(readAll(path)))
        if (k.type != "IDAT" || types.last() != "IDAT") types << k.type;
    QList<QByteArray> before;
    for (const Chunk& k : chunksOf(qtsFile(source, false, QByteArray())))
        if (k.type != "IDAT" || before.last() != "IDAT") before << k.type;
    EXPECT_EQ(types, before);
    EXPECT_FALSE(types.contains("pHYs"));
}

} // namespace
