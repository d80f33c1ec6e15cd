/*
 * Writes a 32-bit picture as a PNG through a SafeFileWriter. The header chunks are built in memory
 * and written first. ParallelDeflate then calls the fill callback for blocks of rows, which
 * converts each row to file samples and filters it. It hands the compressed stream to the take
 * callback, which cuts it into IDAT chunks before IEND closes the file.
 */
#include "platform/imaging/PngRowEncoder.h"

#include "platform/imaging/ParallelDeflate.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

void put32(QByteArray& out, std::uint32_t v)
{
    // Big-endian, as every PNG integer is stored.
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    // The CRC covers the type and the data but not the length, so it is computed over the
    // concatenated typed bytes.
    put32(out, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()))));
    return out;
}

// A picture row as the file's samples: R, G, B (and A, unassociated).
void samplesOf(const QImage& picture, int y, bool alpha, unsigned char* out)
{
    // The picture is read as QRgb words, so the caller must pass a 32-bit format.
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    const int width = picture.width();
    for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        *out++ = static_cast<unsigned char>(qRed(p));
        *out++ = static_cast<unsigned char>(qGreen(p));
        *out++ = static_cast<unsigned char>(qBlue(p));
        // Without alpha the row holds 3 bytes a pixel, matching the bpp and rowBytes used by
        // write.
        if (alpha) *out++ = static_cast<unsigned char>(qAlpha(p));
    }
}

inline unsigned weight(unsigned char v)
{
    // The byte's magnitude taken as a signed value: 200 is -56 and weighs 56, while 100 weighs
    // 100.
    return v < 128 ? v : 256u - v;
}

inline int paeth(int a, int b, int c)
{
    // Example: a=10, b=20, c=15 gives pa=5, pb=5 and pc=0, so the prediction is c, 15.
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Filters row (above: the row before, unfiltered; null for the first) into out: a filter byte and
// the filtered bytes. libpng's choice among the five filters: the one whose filtered bytes, taken
// as signed, sum smallest in magnitude (the first of equal ones).
void filterRow(const unsigned char* row, const unsigned char* above, std::size_t bytes, int bpp, unsigned char* out,
               std::vector<unsigned char>& scratch)
{
    static const unsigned char zeros[8] = {};
    // The trial bytes of each filter are built here, so out only ever receives the best complete
    // result.
    scratch.resize(bytes);
    unsigned char* trial = scratch.data();
    auto aboveAt = [&](std::size_t i) -> int { return above ? above[i] : 0; };
    // None.
    unsigned best = 0;
    // Filter None is the baseline; out holds it until a later filter sums strictly smaller.
    for (std::size_t i = 0; i < bytes; ++i) best += weight(row[i]);
    out[0] = 0;
    std::memcpy(out + 1, row, bytes);
    (void)zeros;
    for (int type = 1; type <= 4; ++type) {
        unsigned sum = 0;
        std::size_t i = 0;
        // A trial stops as soon as its sum reaches the best so far, since it can no longer win.
        for (; i < bytes && sum < best; ++i) {
            const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
            const int b = aboveAt(i);
            const int c = i >= std::size_t(bpp) ? aboveAt(i - bpp) : 0;
            int predicted = 0;
            switch (type) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) >> 1; break;
            default: predicted = paeth(a, b, c); break;
            }
            trial[i] = static_cast<unsigned char>(row[i] - predicted);
            sum += weight(trial[i]);
        }
        // A candidate is taken only if it finished every byte with a strictly smaller sum, so
        // among equal sums the lower filter type stays.
        if (i == bytes && sum < best) {
            best = sum;
            out[0] = static_cast<unsigned char>(type);
            std::memcpy(out + 1, trial, bytes);
        }
    }
}

} // namespace

bool PngRowEncoder::write(const QImage& given, SafeFileWriter& out, bool withResolution,
                          const QByteArray& chunksAfterHeader, QString* error, std::size_t blockBytes, int threads)
{
    // Premultiplied pixels are written as Qt's writer writes them: converted to unassociated alpha
    // first, by Qt.
    const QImage picture = given.format() == QImage::Format_ARGB32_Premultiplied
                               ? given.convertToFormat(QImage::Format_ARGB32)
                               : given;
    // A failed conversion of a premultiplied picture gives a null image.
    if (picture.isNull()) {
        if (error) *error = QStringLiteral("Not enough memory for the picture");
        return false;
    }
    auto fail = [error, &out](const QString& text) {
        // When the file writer has failed, its own error text wins over the one passed in.
        if (error) *error = out.failed() ? out.errorText() : text;
        return false;
    };
    const bool alpha = picture.hasAlphaChannel();
    const int bpp = alpha ? 4 : 3;
    const std::size_t width = static_cast<std::size_t>(picture.width());
    const std::size_t rowBytes = width * bpp;

    QByteArray head("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    put32(header, static_cast<std::uint32_t>(picture.width()));
    put32(header, static_cast<std::uint32_t>(picture.height()));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace methods
    // 0.
    header.append(char(8)).append(char(alpha ? 6 : 2)).append(char(0)).append(char(0)).append(char(0));
    head += chunk("IHDR", header);
    head += chunksAfterHeader;
    if (picture.offset() != QPoint(0, 0)) {
        QByteArray offset;
        put32(offset, static_cast<std::uint32_t>(picture.offset().x()));
        put32(offset, static_cast<std::uint32_t>(picture.offset().y()));
        offset.append(char(0)); // in pixels
        head += chunk("oFFs", offset);
    }
    // Written when either axis is positive; a negative value becomes 0.
    if (withResolution && (picture.dotsPerMeterX() > 0 || picture.dotsPerMeterY() > 0)) {
        QByteArray resolution;
        put32(resolution, static_cast<std::uint32_t>(std::max(0, picture.dotsPerMeterX())));
        put32(resolution, static_cast<std::uint32_t>(std::max(0, picture.dotsPerMeterY())));
        resolution.append(char(1)); // per metre
        head += chunk("pHYs", resolution);
    }
    if (!out.write(head.constData(), head.size())) return fail(out.errorText());

    // The stream goes out in IDAT chunks of 8 KB as it is taken.
    constexpr int kChunkData = 8192;
    QByteArray pending;
    auto flush = [&](int size) {
        // Takes the first size bytes of the pending stream as one IDAT chunk.
        const QByteArray idat = chunk("IDAT", pending.left(size));
        pending.remove(0, size);
        return out.write(idat.constData(), idat.size());
    };
    const ParallelDeflate::FillRows fill = [&](std::size_t first, std::size_t count, unsigned char* rows) {
        std::vector<unsigned char> previous(rowBytes), current(rowBytes), scratch;
        // The row above the block is rebuilt from the picture, so each call filters its rows
        // without needing another call's output.
        if (first > 0) samplesOf(picture, static_cast<int>(first - 1), alpha, previous.data());
        for (std::size_t r = 0; r < count; ++r) {
            const std::size_t y = first + r;
            samplesOf(picture, static_cast<int>(y), alpha, current.data());
            // Each row occupies rowBytes + 1 bytes in the block: the filter byte, then the
            // filtered samples.
            filterRow(current.data(), y > 0 ? previous.data() : nullptr, rowBytes, bpp, rows + r * (rowBytes + 1), scratch);
            std::swap(previous, current);
        }
        return true;
    };
    const ParallelDeflate::Take take = [&](const unsigned char* bytes, std::size_t size) {
        pending.append(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
        // Full 8192-byte chunks are sent as they fill; any remainder waits for the next take or
        // the final flush.
        while (pending.size() >= kChunkData)
            if (!flush(kChunkData)) return false;
        return true;
    };
    ParallelDeflate::Settings settings;
    // zlib's default level is -1, which stands for level 6, so the explicit 6 is passed on.
    settings.level = Z_DEFAULT_COMPRESSION == -1 ? 6 : Z_DEFAULT_COMPRESSION;
    settings.strategy = Z_FILTERED;
    if (blockBytes > 0) settings.blockBytes = blockBytes;
    settings.threads = threads;
    QString deflateError;
    // On failure the deflate error is reported when it has one, otherwise the file writer's.
    if (!ParallelDeflate::compress(static_cast<std::size_t>(picture.height()), rowBytes + 1, settings, fill, take, &deflateError))
        return fail(deflateError.isEmpty() ? out.errorText() : deflateError);
    if (!pending.isEmpty() && !flush(pending.size())) return fail(out.errorText());
    const QByteArray end = chunk("IEND", QByteArray());
    if (!out.write(end.constData(), end.size())) return fail(out.errorText());
    return true;
}

} // namespace platform
