#include "platform/imaging/PngDecoder.h"

#include "platform/base/JobStop.h"
#include "platform/imaging/MappedPicture.h"

#include <QColorSpace>
#include <QFile>
#include <QPointF>

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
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

// The chunks that Qt's reader may act on, as the file gives them.
struct Colour {
    bool hasSrgb = false;
    bool hasGamma = false;
    std::uint32_t gamma = 0;
    bool hasChromaticities = false;
    std::uint32_t chromaticities[8] = {}; // white, red, green, blue: x and y in 1/100000
    bool hasProfile = false;
    QByteArray profile;
};

// What the file says about its pixels, and where its compressed pixels are.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false; // four samples a pixel, the last one alpha
    bool hasResolution = false;
    std::uint32_t pixelsPerUnitX = 0;
    std::uint32_t pixelsPerUnitY = 0;
    bool perMetre = false;
    Colour colour;
    // Keys and values of the text chunks, in file order.
    std::vector<std::pair<QString, QString>> texts;
    // The IDAT payloads, moved together at the start of the file's bytes.
    std::size_t compressedBytes = 0;
};

// The largest text or colour profile inflated here; a larger one is left to Qt's reader, whose
// library has limits of its own.
constexpr std::size_t kLargestInflated = 1 << 20;
// More text chunks than this are left to Qt's reader (its library stops keeping them at some count).
constexpr std::size_t kMostTexts = 100;

// A whole zlib stream inflated; false when it is damaged, or inflates to more than kLargestInflated.
bool inflateSmall(const uchar* data, std::size_t size, QByteArray* out)
{
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    std::size_t capacity = std::max<std::size_t>(256, size * 4);
    for (;;) {
        capacity = std::min(capacity, kLargestInflated);
        out->resize(static_cast<int>(capacity));
        std::size_t read = 0, written = 0;
        const libdeflate_result result
            = libdeflate_zlib_decompress_ex(inflater.get(), data, size, out->data(), capacity, &read, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            if (read != size) return false;
            out->resize(static_cast<int>(written));
            return true;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity == kLargestInflated) return false;
        capacity *= 2;
    }
}

// A keyword of a text or profile chunk: 1 to 79 bytes up to a zero byte. Its length, or 0 when
// there is no such keyword.
std::size_t keywordLength(const uchar* data, std::size_t length)
{
    const void* zero = std::memchr(data, 0, std::min<std::size_t>(length, 80));
    if (zero == nullptr) return 0;
    return static_cast<std::size_t>(static_cast<const uchar*>(zero) - data);
}

bool hasZero(const QByteArray& text)
{
    return text.indexOf('\0') >= 0;
}

// tEXt, zTXt and iTXt as Qt's reader reads them: the key as Latin-1, the value as Latin-1, or as
// UTF-8 for iTXt. False for a chunk its library might judge otherwise (a bad keyword, an unknown
// compression, a damaged stream, a zero byte in the text): the file is then left to it.
bool readText(const uchar* type, const uchar* data, std::size_t length, Layout* layout)
{
    if (layout->texts.size() >= kMostTexts) return false;
    const std::size_t keyLength = keywordLength(data, length);
    if (keyLength == 0) return false;
    const QString key = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<int>(keyLength));
    const uchar* rest = data + keyLength + 1;
    std::size_t restLength = length - keyLength - 1;
    QByteArray text;
    bool utf8 = false;
    if (isType(type, "tEXt")) {
        text = QByteArray(reinterpret_cast<const char*>(rest), static_cast<int>(restLength));
    } else if (isType(type, "zTXt")) {
        if (restLength < 1 || rest[0] != 0) return false;
        if (!inflateSmall(rest + 1, restLength - 1, &text)) return false;
    } else { // iTXt: compression flag and method, language, translated keyword, text
        if (restLength < 2 || rest[0] > 1 || rest[1] != 0) return false;
        const bool compressed = rest[0] == 1;
        rest += 2;
        restLength -= 2;
        for (int field = 0; field < 2; ++field) {
            const void* zero = std::memchr(rest, 0, restLength);
            if (zero == nullptr) return false;
            const std::size_t skip = static_cast<std::size_t>(static_cast<const uchar*>(zero) - rest) + 1;
            rest += skip;
            restLength -= skip;
        }
        if (compressed) {
            if (!inflateSmall(rest, restLength, &text)) return false;
        } else {
            text = QByteArray(reinterpret_cast<const char*>(rest), static_cast<int>(restLength));
        }
        utf8 = true;
    }
    if (hasZero(text)) return false;
    layout->texts.emplace_back(key, utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text));
    return true;
}

std::uint32_t profileWord(const QByteArray& profile, int at)
{
    return bigEndian32(reinterpret_cast<const uchar*>(profile.constData()) + at);
}

// An RGB colour profile whose header and tag table PNG's library accepts as well (it drops a
// profile it finds fault with, and Qt's reader then never sees it).
bool isPlainRgbProfile(const QByteArray& profile)
{
    if (profile.size() < 132 || profileWord(profile, 0) != static_cast<std::uint32_t>(profile.size())) return false;
    if (profile.mid(36, 4) != "acsp" || profile.mid(16, 4) != "RGB ") return false;
    const QByteArray connection = profile.mid(20, 4);
    if (connection != "XYZ " && connection != "Lab ") return false;
    const QByteArray kind = profile.mid(12, 4);
    if (kind != "mntr" && kind != "scnr" && kind != "prtr" && kind != "spac") return false;
    if (profileWord(profile, 64) > 3) return false; // rendering intent
    const std::uint32_t tags = profileWord(profile, 128);
    if (tags > (static_cast<std::uint32_t>(profile.size()) - 132) / 12) return false;
    for (std::uint32_t i = 0; i < tags; ++i) {
        const int at = 132 + static_cast<int>(i) * 12;
        const std::uint64_t offset = profileWord(profile, at + 4), size = profileWord(profile, at + 8);
        if (offset + size > static_cast<std::uint64_t>(profile.size())) return false;
    }
    return true;
}

// Chromaticities that PNG's library takes (it discards every colour chunk of a file whose cHRM it
// cannot turn into a colour space): each point within the chromaticity diagram, and red, green and
// blue spanning a triangle that holds the white point, so that each has a positive share of white.
bool chromaticitiesUsable(const std::uint32_t* v)
{
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        if (v[2 * i] > 100000u || v[2 * i + 1] > 100000u) return false;
        x[i] = v[2 * i] / 100000.0;
        y[i] = v[2 * i + 1] / 100000.0;
        if (y[i] <= 0.01 || x[i] + y[i] > 1.0) return false;
    }
    // Shares of red, green and blue in white (barycentric coordinates of the white point).
    const double det = (x[1] - x[3]) * (y[2] - y[3]) - (x[2] - x[3]) * (y[1] - y[3]);
    if (std::abs(det) < 0.01) return false;
    const double r = ((x[0] - x[3]) * (y[2] - y[3]) - (x[2] - x[3]) * (y[0] - y[3])) / det;
    const double g = ((x[1] - x[3]) * (y[0] - y[3]) - (x[0] - x[3]) * (y[1] - y[3])) / det;
    const double b = 1.0 - r - g;
    return r > 0.01 && g > 0.01 && b > 0.01;
}

// The colour space Qt's reader attaches for these chunks: an sRGB chunk names sRGB; else a gamma
// gives a colour space of that gamma, with the file's primaries when it gives valid ones and
// sRGB's otherwise; an embedded profile overrides both. False when the chunks are not ones this
// decoder answers for.
bool colourSpaceOf(const Colour& colour, QColorSpace* space)
{
    *space = QColorSpace();
    if (colour.hasSrgb && colour.hasProfile) return false; // the library keeps one of them
    if (colour.hasChromaticities && !chromaticitiesUsable(colour.chromaticities)) return false;
    if (colour.hasSrgb) {
        *space = QColorSpace(QColorSpace::SRgb);
    } else if (colour.hasGamma) {
        const float fileGamma = static_cast<float>(colour.gamma * .00001);
        if (colour.hasChromaticities) {
            const std::uint32_t* v = colour.chromaticities;
            const auto point = [](std::uint32_t x, std::uint32_t y) { return QPointF(x * .00001, y * .00001); };
            *space = QColorSpace(point(v[0], v[1]), point(v[2], v[3]), point(v[4], v[5]), point(v[6], v[7]),
                                 QColorSpace::TransferFunction::Gamma, 1.0f / fileGamma);
        }
        if (!space->isValid())
            *space = QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.0f / fileGamma);
    }
    if (colour.hasProfile) {
        if (!isPlainRgbProfile(colour.profile)) return false;
        *space = QColorSpace::fromIccProfile(colour.profile);
        if (!space->isValid()) return false;
    }
    return true;
}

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
    bool header = false, sawData = false, dataEnded = false, sawEnd = false, sawBackground = false, sawTime = false;
    Colour& colour = layout->colour;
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
            // 8-bit samples, RGB or RGBA, deflate, adaptive filters, no interlacing.
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
            layout->alpha = data[9] == 6;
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
        } else if (isType(type, "tEXt") || isType(type, "zTXt") || isType(type, "iTXt")) {
            if (!readText(type, data, length, layout)) return false;
        } else if (isType(type, "tIME")) {
            if (sawTime || length != 7) return false;
            sawTime = true;
        } else if (isType(type, "bKGD")) {
            // Qt's reader does not paint the background in; the chunk is checked as its library does.
            if (sawData || sawBackground || length != 6) return false;
            sawBackground = true;
        } else if (isType(type, "sRGB")) {
            if (sawData || colour.hasSrgb || length != 1 || data[0] > 3) return false;
            colour.hasSrgb = true;
        } else if (isType(type, "gAMA")) {
            if (sawData || colour.hasGamma || length != 4) return false;
            colour.gamma = bigEndian32(data);
            // Plausible gammas only: the library refuses extreme ones.
            if (colour.gamma < 1000 || colour.gamma > 1000000) return false;
            colour.hasGamma = true;
        } else if (isType(type, "cHRM")) {
            if (sawData || colour.hasChromaticities || length != 32) return false;
            for (int i = 0; i < 8; ++i) colour.chromaticities[i] = bigEndian32(data + 4 * i);
            colour.hasChromaticities = true;
        } else if (isType(type, "iCCP")) {
            if (sawData || colour.hasProfile) return false;
            const std::size_t nameLength = keywordLength(data, length);
            if (nameLength == 0 || length < nameLength + 2 || data[nameLength + 1] != 0) return false;
            if (!inflateSmall(data + nameLength + 2, length - nameLength - 2, &colour.profile)) return false;
            colour.hasProfile = true;
        } else {
            // Transparency, a palette, offsets and every other chunk: Qt's reader acts on some of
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

bool PngDecoder::decodesAlone(const QString& path, bool* statesResolution)
{
    if (statesResolution) *statesResolution = false;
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
        if (isType(type, "IDAT")) {
            if (statesResolution) *statesResolution = resolution;
            return header;
        }
        const bool isHeader = isType(type, "IHDR");
        if (header == isHeader) return false; // IHDR first, and once
        if (isHeader) {
            const QByteArray data = file.read(13);
            if (length != 13 || data.size() != 13) return false;
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            if (d[8] != 8 || (d[9] != 2 && d[9] != 6) || d[10] != 0 || d[11] != 0 || d[12] != 0) return false;
            header = true;
        } else if (isType(type, "pHYs")) {
            const QByteArray data = file.read(9);
            if (length != 9 || data.size() != 9 || resolution) return false;
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            if (d[8] != 1 || bigEndian32(d) == 0 || bigEndian32(d + 4) == 0) return false;
            resolution = true;
        } else if (isType(type, "gAMA") || isType(type, "cHRM") || isType(type, "sRGB") || isType(type, "iCCP")
                   || isType(type, "bKGD") || isType(type, "tIME") || isType(type, "tEXt") || isType(type, "zTXt")
                   || isType(type, "iTXt")) {
            // Chunks the decode reads or passes over; their contents are judged when it reads them.
            if (!file.seek(file.pos() + length)) return false;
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
        const std::size_t bytesPerPixel = layout.alpha ? 4 : 3;
        const std::size_t rowBytes = width * bytesPerPixel;
        const std::size_t filtered = height * (rowBytes + 1);
        const std::size_t bytesPerLine = width * 4;
        if (bytesPerLine > static_cast<std::size_t>(INT_MAX) || width > INT_MAX || height > INT_MAX) return Outcome::NotHandled;
        // The colour space is settled before the pixels, so that a file whose colour chunks this
        // decoder does not answer for costs no inflating.
        QColorSpace colourSpace;
        if (!colourSpaceOf(layout.colour, &colourSpace)) return Outcome::NotHandled;
        // The picture and, behind it, a byte a row more: the filtered rows (a filter byte and three
        // or four bytes a pixel) are inflated into its far end. Writing row y's four-byte pixels
        // never reaches row y + 1's filtered bytes, so the rows are unfiltered in place, front to
        // back.
        const std::size_t length = bytesPerLine * height + height;
        QImage image = mappedPicture(static_cast<int>(width), static_cast<int>(height), length);
        if (image.isNull()) return Outcome::NotHandled;
        // As Qt's reader: unassociated alpha, four samples in one word.
        if (layout.alpha && !image.reinterpretAsFormat(QImage::Format_ARGB32)) return Outcome::NotHandled;
        uchar* const bits = image.bits();
        uchar* const source = bits + length - filtered;
        // Every byte of the mapping is written below: its pages are mapped in with one call.
        populatePages(bits, length);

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
            auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            const uchar* pixel = current;
            if (layout.alpha) {
                if (!unfilter<4>(in[0], in + 1, current, above, rowBytes)) return Outcome::NotHandled;
                for (std::size_t x = 0; x < width; ++x, pixel += 4) out[x] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
            } else {
                if (!unfilter<3>(in[0], in + 1, current, above, rowBytes)) return Outcome::NotHandled;
                for (std::size_t x = 0; x < width; ++x, pixel += 3) out[x] = qRgb(pixel[0], pixel[1], pixel[2]);
            }
            std::swap(current, above);
        }
        // As Qt's reader: a resolution in pixels a metre is taken, any other (or none) leaves the
        // picture's default.
        if (layout.hasResolution && layout.perMetre) {
            if (layout.pixelsPerUnitX != 0) image.setDotsPerMeterX(static_cast<int>(layout.pixelsPerUnitX));
            if (layout.pixelsPerUnitY != 0) image.setDotsPerMeterY(static_cast<int>(layout.pixelsPerUnitY));
        }
        if (colourSpace.isValid()) image.setColorSpace(colourSpace);
        // Later texts of a key replace earlier ones, as in Qt's reader.
        for (const auto& text : layout.texts) image.setText(text.first, text.second);
        *picture = image;
        return Outcome::Decoded;
    } catch (const std::bad_alloc&) {
        *picture = QImage();
        return Outcome::NotHandled;
    }
}

} // namespace platform
