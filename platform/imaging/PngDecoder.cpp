#include "platform/imaging/PngDecoder.h"

#include "platform/base/JobStop.h"
#include "platform/imaging/MappedPicture.h"

#include <QFile>

#include <libdeflate.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace platform {

namespace {

// The largest width and height libpng reads by default (its user limits): larger pictures fail in
// Qt's reader, and are left to it.
constexpr std::uint32_t kLargestSide = 1000000;

std::uint32_t bigEndian32(const uchar* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

bool isType(const uchar* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// What the file says before the pixels, and where its compressed pixels are.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasResolution = false;
    std::uint32_t pixelsPerUnitX = 0;
    std::uint32_t pixelsPerUnitY = 0;
    bool perMetre = false;
    // The IDAT payloads, moved together at the start of the file's bytes.
    std::size_t compressedBytes = 0;
};

// Walks the chunks, checking each one's CRC, and gathers the IDAT payloads in place (each moves
// towards the start of the buffer, never over bytes still to be read). False for anything this
// decoder leaves to Qt's reader.
bool readLayout(QByteArray& file, Layout* layout)
{
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uchar* const bytes = reinterpret_cast<uchar*>(file.data());
    const std::size_t size = static_cast<std::size_t>(file.size());
    if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return false;
    std::size_t at = 8;
    bool header = false, sawData = false, dataEnded = false, sawEnd = false;
    std::size_t gathered = 0;
    while (!sawEnd) {
        if (size - at < 12) return false;
        const std::uint32_t length = bigEndian32(bytes + at);
        if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
        const uchar* type = bytes + at + 4;
        uchar* data = bytes + at + 8;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian32(data + length)) return false;
        const bool isData = isType(type, "IDAT");
        if (!header && !isType(type, "IHDR")) return false;
        if (sawData && !isData) dataEnded = true;
        if (isType(type, "IHDR")) {
            if (header || length != 13) return false;
            header = true;
            layout->width = bigEndian32(data);
            layout->height = bigEndian32(data + 4);
            // 8-bit samples, RGB, deflate, adaptive filters, no interlacing.
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            if (layout->width == 0 || layout->height == 0 || layout->width > kLargestSide || layout->height > kLargestSide)
                return false;
        } else if (isType(type, "pHYs")) {
            if (sawData || layout->hasResolution || length != 9) return false;
            layout->hasResolution = true;
            layout->pixelsPerUnitX = bigEndian32(data);
            layout->pixelsPerUnitY = bigEndian32(data + 4);
            layout->perMetre = data[8] == 1;
            if (layout->pixelsPerUnitX > INT_MAX || layout->pixelsPerUnitY > INT_MAX) return false;
        } else if (isData) {
            if (dataEnded) return false;
            sawData = true;
            std::memmove(bytes + gathered, data, length);
            gathered += length;
        } else if (isType(type, "IEND")) {
            if (!sawData || length != 0) return false;
            sawEnd = true;
        } else {
            // Colour, transparency, text, offsets and every other chunk: Qt's reader acts on some of
            // them, so the whole file is left to it.
            return false;
        }
        at += 12 + length;
    }
    layout->compressedBytes = gathered;
    return true;
}

// Undoes one row's filter (8-bit samples, bpp bytes a pixel) into current, above being the row
// before, unfiltered (zeros for the first row). False for an unknown filter type.
template <int bpp>
bool unfilter(int type, const uchar* in, uchar* current, const uchar* above, std::size_t rowBytes)
{
    switch (type) {
    case 0: std::memcpy(current, in, rowBytes); return true;
    case 1:
        for (std::size_t i = 0; i < bpp; ++i) current[i] = in[i];
        for (std::size_t i = bpp; i < rowBytes; ++i) current[i] = uchar(in[i] + current[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < rowBytes; ++i) current[i] = uchar(in[i] + above[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < bpp; ++i) current[i] = uchar(in[i] + (above[i] >> 1));
        for (std::size_t i = bpp; i < rowBytes; ++i) current[i] = uchar(in[i] + ((current[i - bpp] + above[i]) >> 1));
        return true;
    case 4: {
        for (std::size_t i = 0; i < bpp; ++i) current[i] = uchar(in[i] + above[i]);
        int left[bpp], upperLeft[bpp];
        for (int k = 0; k < bpp; ++k) {
            left[k] = current[k];
            upperLeft[k] = above[k];
        }
        for (std::size_t i = bpp; i < rowBytes; i += bpp) {
            for (int k = 0; k < bpp; ++k) {
                const int a = left[k], b = above[i + k], c = upperLeft[k];
                // Paeth's predictor with the distances written without the sum, as the
                // specification allows: ties go to a, then b.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                int predicted = pb <= pc ? b : c;
                predicted = pa <= pb && pa <= pc ? a : predicted;
                const uchar value = uchar(in[i + k] + predicted);
                current[i + k] = value;
                left[k] = value;
                upperLeft[k] = b;
            }
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

bool PngDecoder::decodesAlone(const QString& path)
{
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    if (file.read(8) != QByteArray(signature, 8)) return false;
    bool header = false, resolution = false;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8) return false;
        const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
        const std::uint32_t length = bigEndian32(bytes);
        if (length > 0x7FFFFFFFu) return false;
        const uchar* type = bytes + 4;
        if (isType(type, "IDAT")) return header && resolution;
        const bool isHeader = isType(type, "IHDR");
        if (header == isHeader) return false; // IHDR first, and once
        if (isHeader) {
            const QByteArray data = file.read(13);
            if (length != 13 || data.size() != 13) return false;
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            if (d[8] != 8 || d[9] != 2 || d[10] != 0 || d[11] != 0 || d[12] != 0) return false;
            header = true;
        } else if (isType(type, "pHYs")) {
            const QByteArray data = file.read(9);
            if (length != 9 || data.size() != 9 || resolution) return false;
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            if (d[8] != 1 || bigEndian32(d) == 0 || bigEndian32(d + 4) == 0) return false;
            resolution = true;
        } else {
            return false;
        }
        if (!file.seek(file.pos() + 4)) return false; // the CRC
    }
}

PngDecoder::Outcome PngDecoder::decode(const QString& path, QImage* picture)
{
    *picture = QImage();
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Outcome::NotHandled;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return Outcome::NotHandled;
        file.close();
        Layout layout;
        if (!readLayout(bytes, &layout)) return Outcome::NotHandled;

        const std::size_t width = layout.width, height = layout.height;
        const std::size_t rowBytes = width * 3;
        const std::size_t filtered = height * (rowBytes + 1);
        const std::size_t bytesPerLine = width * 4;
        if (bytesPerLine > static_cast<std::size_t>(INT_MAX) || width > INT_MAX || height > INT_MAX) return Outcome::NotHandled;
        // The picture and, behind it, a byte a row more: the filtered rows (a filter byte and three
        // bytes a pixel) are inflated into its far end. Writing row y's four-byte pixels never
        // reaches row y + 1's filtered bytes, so the rows are unfiltered in place, front to back.
        const std::size_t length = bytesPerLine * height + height;
        QImage image = mappedPicture(static_cast<int>(width), static_cast<int>(height), length);
        if (image.isNull()) return Outcome::NotHandled;
        uchar* const bits = image.bits();
        uchar* const source = bits + length - filtered;

        {
            std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
                libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
            if (!inflater) return Outcome::NotHandled;
            std::size_t read = 0, written = 0;
            const libdeflate_result result = libdeflate_zlib_decompress_ex(
                inflater.get(), bytes.constData(), layout.compressedBytes, source, filtered, &read, &written);
            // A stream that is damaged, short, long, or followed by more data is Qt's reader's to judge.
            if (result != LIBDEFLATE_SUCCESS || read != layout.compressedBytes || written != filtered)
                return Outcome::NotHandled;
        }
        bytes = QByteArray();

        std::vector<uchar> rows(2 * rowBytes, 0);
        uchar* current = rows.data();
        uchar* above = rows.data() + rowBytes;
        for (std::size_t y = 0; y < height; ++y) {
            // A decode the program no longer waits for (it is ending) stops at its next row.
            if (JobStop::requested()) return Outcome::NotHandled;
            const uchar* in = source + y * (rowBytes + 1);
            if (!unfilter<3>(in[0], in + 1, current, above, rowBytes)) return Outcome::NotHandled;
            auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            const uchar* pixel = current;
            for (std::size_t x = 0; x < width; ++x, pixel += 3) out[x] = qRgb(pixel[0], pixel[1], pixel[2]);
            std::swap(current, above);
        }
        // As Qt's reader: a resolution in pixels a metre is taken, any other (or none) leaves the
        // picture's default.
        if (layout.hasResolution && layout.perMetre) {
            if (layout.pixelsPerUnitX != 0) image.setDotsPerMeterX(static_cast<int>(layout.pixelsPerUnitX));
            if (layout.pixelsPerUnitY != 0) image.setDotsPerMeterY(static_cast<int>(layout.pixelsPerUnitY));
        }
        *picture = image;
        return Outcome::Decoded;
    } catch (const std::bad_alloc&) {
        *picture = QImage();
        return Outcome::NotHandled;
    }
}

} // namespace platform
