#include "platform/imaging/PngDecoder.h"

#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/MappedPicture.h"

#include <QColorSpace>
#include <QFile>
#include <QPointF>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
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

// The sample layouts this decoder reads, as IHDR gives them.
enum class Samples {
    Rgb8,      // colour type 2, 8 bits
    Rgba8,     // colour type 6, 8 bits
    Rgb16,     // colour type 2, 16 bits
    Rgba16,    // colour type 6, 16 bits
    Grey8,     // colour type 0, 8 bits
    Grey16,    // colour type 0, 16 bits
    Palette8,  // colour type 3, 8 bits
};

// Bytes a pixel in the file's rows.
int fileBytesPerPixel(Samples samples)
{
    switch (samples) {
    case Samples::Rgb8: return 3;
    case Samples::Rgba8: return 4;
    case Samples::Rgb16: return 6;
    case Samples::Rgba16: return 8;
    case Samples::Grey8: return 1;
    case Samples::Grey16: return 2;
    case Samples::Palette8: return 1;
    }
    return 0;
}

// What the file says about its pixels.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Samples samples = Samples::Rgb8;
    bool interlaced = false;
    // A palette file's colours as Qt's reader makes its colour table: the tRNS chunk's alphas for
    // the first entries, opaque after them.
    QVector<QRgb> palette;
    bool hasTransparency = false;
    bool hasResolution = false;
    std::uint32_t pixelsPerUnitX = 0;
    std::uint32_t pixelsPerUnitY = 0;
    bool perMetre = false;
    Colour colour;
    // Keys and values of the text chunks, in file order.
    std::vector<std::pair<QString, QString>> texts;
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

// Reads a file front to back through a buffer of its own: the file is never copied whole into
// fresh memory, and a large read (the compressed pixels) goes straight to where it is wanted. The
// kernel reads ahead of a sequential reader, so the disk's reading overlaps the inflating and the
// copying of what came before.
class FileReader {
public:
    ~FileReader()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(const QString& path)
    {
        if (path.isEmpty()) return false;
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return false;
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
        size_ = static_cast<std::uint64_t>(info.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    }
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    // Exactly count bytes into out; false at the end of the file or on a failed read.
    bool read(void* out, std::size_t count)
    {
        if (count == 0) return true;
        auto* to = static_cast<uchar*>(out);
        const std::size_t buffered = std::min(count, end_ - at_);
        std::memcpy(to, buffer_ + at_, buffered);
        at_ += buffered;
        to += buffered;
        count -= buffered;
        position_ += buffered;
        if (count == 0) return true;
        if (count >= sizeof buffer_) return readDirect(to, count);
        if (!fill(count)) return false;
        std::memcpy(to, buffer_, count);
        at_ = count;
        position_ += count;
        return true;
    }

private:
    bool readDirect(uchar* to, std::size_t count)
    {
        while (count > 0) {
            if (JobStop::requested()) return false;
            const ssize_t got = ::read(fd_, to, std::min<std::size_t>(count, 1 << 24));
            if (got <= 0) return false;
            to += got;
            count -= static_cast<std::size_t>(got);
            position_ += static_cast<std::uint64_t>(got);
        }
        return true;
    }
    // Refills the buffer with at least count bytes.
    bool fill(std::size_t count)
    {
        at_ = end_ = 0;
        while (end_ < count) {
            const ssize_t got = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
            if (got <= 0) return false;
            end_ += static_cast<std::size_t>(got);
        }
        return true;
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    uchar buffer_[256 * 1024];
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// The chunks before and after the compressed pixels, judged one at a time as the file gives them:
// what the file says goes into the layout; false for anything this decoder leaves to Qt's reader
// (the whole file then goes to it).
class ChunkJudge {
public:
    explicit ChunkJudge(Layout* layout) : layout_(layout) {}

    bool sawHeader() const { return header_; }
    bool sawData() const { return sawData_; }

    // Whether a chunk of this type may come here at all, told from its header alone.
    bool accepts(const uchar* type, std::uint32_t length) const
    {
        if (!header_ && !isType(type, "IHDR")) return false;
        if (isType(type, "IDAT")) {
            // The pixels need a palette first when they are indices into one.
            return !dataEnded_ && (layout_->samples != Samples::Palette8 || !layout_->palette.isEmpty());
        }
        (void)length;
        return true;
    }

    // A chunk other than IDAT, with its data.
    bool take(const uchar* type, const uchar* data, std::uint32_t length)
    {
        if (sawData_) dataEnded_ = true;
        Layout& l = *layout_;
        Colour& colour = l.colour;
        const bool palette = l.samples == Samples::Palette8;
        if (isType(type, "IHDR")) {
            if (header_ || length != 13) return false;
            header_ = true;
            l.width = bigEndian32(data);
            l.height = bigEndian32(data + 4);
            const int depth = data[8], colourType = data[9];
            if (data[10] != 0 || data[11] != 0 || data[12] > 1) return false; // deflate, adaptive filters, Adam7 or none
            l.interlaced = data[12] == 1;
            if (depth == 8 && colourType == 2) l.samples = Samples::Rgb8;
            else if (depth == 8 && colourType == 6) l.samples = Samples::Rgba8;
            else if (depth == 16 && colourType == 2) l.samples = Samples::Rgb16;
            else if (depth == 16 && colourType == 6) l.samples = Samples::Rgba16;
            else if (depth == 8 && colourType == 0) l.samples = Samples::Grey8;
            else if (depth == 16 && colourType == 0) l.samples = Samples::Grey16;
            else if (depth == 8 && colourType == 3) l.samples = Samples::Palette8;
            else return false; // fewer bits, grey with alpha: Qt's reader
            if (l.width == 0 || l.height == 0 || l.width > kLargestSide || l.height > kLargestSide) return false;
        } else if (isType(type, "PLTE")) {
            // A suggested palette in a file of other colours is Qt's reader's; so is an empty or
            // uneven one.
            if (!palette || sawData_ || !l.palette.isEmpty() || length == 0 || length % 3 != 0 || length > 3 * 256)
                return false;
            for (std::uint32_t i = 0; i < length; i += 3) l.palette.append(qRgb(data[i], data[i + 1], data[i + 2]));
        } else if (isType(type, "tRNS")) {
            // Transparency of a palette's colours, after the palette; of other colours it is Qt's reader's.
            if (!palette || sawData_ || l.palette.isEmpty() || l.hasTransparency || length == 0
                || length > static_cast<std::uint32_t>(l.palette.size()))
                return false;
            l.hasTransparency = true;
            for (std::uint32_t i = 0; i < length; ++i) {
                const QRgb c = l.palette[static_cast<int>(i)];
                l.palette[static_cast<int>(i)] = qRgba(qRed(c), qGreen(c), qBlue(c), data[i]);
            }
        } else if (isType(type, "pHYs")) {
            if (sawData_ || l.hasResolution || length != 9) return false;
            l.hasResolution = true;
            l.pixelsPerUnitX = bigEndian32(data);
            l.pixelsPerUnitY = bigEndian32(data + 4);
            l.perMetre = data[8] == 1;
            if (l.pixelsPerUnitX > INT_MAX || l.pixelsPerUnitY > INT_MAX) return false;
        } else if (isType(type, "IEND")) {
            if (!sawData_ || length != 0) return false;
            ended_ = true;
        } else if (isType(type, "tEXt") || isType(type, "zTXt") || isType(type, "iTXt")) {
            if (!readText(type, data, length, &l)) return false;
        } else if (isType(type, "tIME")) {
            if (sawTime_ || length != 7) return false;
            sawTime_ = true;
        } else if (isType(type, "bKGD")) {
            // Qt's reader does not paint the background in; the chunk is checked as its library does.
            const std::uint32_t expected = palette ? 1 : l.samples == Samples::Grey8 || l.samples == Samples::Grey16 ? 2 : 6;
            if (sawData_ || sawBackground_ || length != expected) return false;
            if (palette && (l.palette.isEmpty() || data[0] >= l.palette.size())) return false;
            sawBackground_ = true;
        } else if (isType(type, "sRGB") || isType(type, "gAMA") || isType(type, "cHRM") || isType(type, "iCCP")) {
            // Colour chunks come before the palette; after it the library passes over them.
            if (sawData_ || !l.palette.isEmpty()) return false;
            if (isType(type, "sRGB")) {
                if (colour.hasSrgb || length != 1 || data[0] > 3) return false;
                colour.hasSrgb = true;
            } else if (isType(type, "gAMA")) {
                if (colour.hasGamma || length != 4) return false;
                colour.gamma = bigEndian32(data);
                // Plausible gammas only: the library refuses extreme ones.
                if (colour.gamma < 1000 || colour.gamma > 1000000) return false;
                colour.hasGamma = true;
            } else if (isType(type, "cHRM")) {
                if (colour.hasChromaticities || length != 32) return false;
                for (int i = 0; i < 8; ++i) colour.chromaticities[i] = bigEndian32(data + 4 * i);
                colour.hasChromaticities = true;
            } else {
                if (colour.hasProfile) return false;
                const std::size_t nameLength = keywordLength(data, length);
                if (nameLength == 0 || length < nameLength + 2 || data[nameLength + 1] != 0) return false;
                if (!inflateSmall(data + nameLength + 2, length - nameLength - 2, &colour.profile)) return false;
                colour.hasProfile = true;
            }
        } else {
            // Transparency of other colours, offsets and every other chunk: Qt's reader acts on some
            // of them, so the whole file is left to it.
            return false;
        }
        return true;
    }

    // An IDAT chunk.
    void tookData() { sawData_ = true; }
    bool ended() const { return ended_; }

private:
    Layout* layout_;
    bool header_ = false, sawData_ = false, dataEnded_ = false, ended_ = false;
    bool sawBackground_ = false, sawTime_ = false;
};

// The largest chunk other than IDAT read here; a larger one is left to Qt's reader.
constexpr std::uint32_t kLargestChunk = 64u << 20;

// Reads one chunk header: its length and type.
bool readChunkHeader(FileReader& file, std::uint32_t* length, uchar* type)
{
    uchar head[8];
    if (!file.read(head, 8)) return false;
    *length = bigEndian32(head);
    std::memcpy(type, head + 4, 4);
    return *length <= 0x7FFFFFFFu;
}

// Reads a chunk's data and CRC (length bytes and four) and checks the CRC. data must hold length bytes.
bool readChunkBody(FileReader& file, const uchar* type, uchar* data, std::uint32_t length)
{
    uchar crc[4];
    if (!file.read(data, length) || !file.read(crc, 4)) return false;
    // (libdeflate starts a new checksum when given no buffer, so an empty chunk adds nothing.)
    std::uint32_t sum = libdeflate_crc32(0, type, 4);
    if (length > 0) sum = libdeflate_crc32(sum, data, length);
    return sum == bigEndian32(crc);
}

bool readSignature(FileReader& file)
{
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uchar start[8];
    return file.read(start, 8) && std::memcmp(start, signature, 8) == 0;
}

// Undoes one row's filter (bpp bytes a pixel, whatever the samples) into current, above being the row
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

// The file's bits a sample as Qt's reader's picture tells them.
int bitsOf(Samples samples)
{
    return samples == Samples::Rgb16 || samples == Samples::Rgba16 || samples == Samples::Grey16 ? 16 : 8;
}

// The picture a layout is decoded into: Qt's reader's format for it, or for 16-bit colour the
// program's 32-bit format that its picture is brought to (ImageDecoder), a pixel's bytes there.
struct Target {
    QImage::Format format;
    int bytesPerPixel;
};

Target targetOf(Samples samples)
{
    switch (samples) {
    case Samples::Rgb8:
    case Samples::Rgb16: return {QImage::Format_RGB32, 4};
    case Samples::Rgba8:
    case Samples::Rgba16: return {QImage::Format_ARGB32, 4};
    case Samples::Grey8: return {QImage::Format_Grayscale8, 1};
    case Samples::Grey16: return {QImage::Format_Grayscale16, 2};
    case Samples::Palette8: return {QImage::Format_Indexed8, 1};
    }
    return {QImage::Format_Invalid, 0};
}

inline std::uint32_t sample16(const uchar* p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}

// A 16-bit sample as 8 bits, rounded as Qt brings its 16-bit pictures to 32-bit ones.
inline std::uint32_t to8(std::uint32_t v)
{
    return (v + 128 - ((v + 128) >> 8)) >> 8;
}

// Writes count unfiltered pixels of the file's samples into out, step pixels apart (1, or the
// column step of an interlaced pass). False for a palette index beyond the palette.
bool convertPixels(Samples samples, const uchar* in, uchar* out, std::size_t count, std::size_t step, int paletteSize)
{
    switch (samples) {
    case Samples::Rgb8: {
        auto* o = reinterpret_cast<QRgb*>(out);
        for (std::size_t i = 0; i < count; ++i, in += 3) o[i * step] = qRgb(in[0], in[1], in[2]);
        return true;
    }
    case Samples::Rgba8: {
        auto* o = reinterpret_cast<QRgb*>(out);
        for (std::size_t i = 0; i < count; ++i, in += 4) o[i * step] = qRgba(in[0], in[1], in[2], in[3]);
        return true;
    }
    case Samples::Rgb16: {
        auto* o = reinterpret_cast<QRgb*>(out);
        for (std::size_t i = 0; i < count; ++i, in += 6)
            o[i * step] = qRgb(int(to8(sample16(in))), int(to8(sample16(in + 2))), int(to8(sample16(in + 4))));
        return true;
    }
    case Samples::Rgba16: {
        auto* o = reinterpret_cast<QRgb*>(out);
        for (std::size_t i = 0; i < count; ++i, in += 8)
            o[i * step] = qRgba(int(to8(sample16(in))), int(to8(sample16(in + 2))), int(to8(sample16(in + 4))),
                                int(to8(sample16(in + 6))));
        return true;
    }
    case Samples::Grey8:
        if (step == 1) std::memcpy(out, in, count);
        else
            for (std::size_t i = 0; i < count; ++i) out[i * step] = in[i];
        return true;
    case Samples::Grey16: {
        auto* o = reinterpret_cast<quint16*>(out);
        for (std::size_t i = 0; i < count; ++i, in += 2) o[i * step] = static_cast<quint16>(sample16(in));
        return true;
    }
    case Samples::Palette8: {
        uchar largest = 0;
        for (std::size_t i = 0; i < count; ++i) {
            out[i * step] = in[i];
            largest = std::max(largest, in[i]);
        }
        return largest < paletteSize;
    }
    }
    return false;
}

bool unfilterRow(int bytesPerPixel, int type, const uchar* in, uchar* current, const uchar* above, std::size_t rowBytes)
{
    switch (bytesPerPixel) {
    case 1: return unfilter<1>(type, in, current, above, rowBytes);
    case 2: return unfilter<2>(type, in, current, above, rowBytes);
    case 3: return unfilter<3>(type, in, current, above, rowBytes);
    case 4: return unfilter<4>(type, in, current, above, rowBytes);
    case 6: return unfilter<6>(type, in, current, above, rowBytes);
    case 8: return unfilter<8>(type, in, current, above, rowBytes);
    default: return false;
    }
}

// Adam7: where each pass's pixels start and how far apart they lie.
struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::size_t passColumns(const Layout& l, const Pass& p)
{
    return l.width > std::uint32_t(p.x0) ? (l.width - p.x0 + p.dx - 1) / p.dx : 0;
}

std::size_t passRows(const Layout& l, const Pass& p)
{
    return l.height > std::uint32_t(p.y0) ? (l.height - p.y0 + p.dy - 1) / p.dy : 0;
}

// The bytes the inflated stream holds: each row (of each pass) with its filter byte.
std::size_t filteredBytes(const Layout& l)
{
    const std::size_t bpp = static_cast<std::size_t>(fileBytesPerPixel(l.samples));
    if (!l.interlaced) return std::size_t(l.height) * (std::size_t(l.width) * bpp + 1);
    std::size_t total = 0;
    for (const Pass& p : kPasses) {
        const std::size_t columns = passColumns(l, p), rows = passRows(l, p);
        if (columns > 0 && rows > 0) total += rows * (columns * bpp + 1);
    }
    return total;
}

// Unfilters the inflated rows at source and writes their pixels into the picture's rows.
// How much of the inflated stream is there: the producer (the inflating thread) tells it as it
// goes, the consumer (the unfiltering one) waits for the bytes it needs. Either side may give up:
// the other then stops at its next step.
class Progress {
public:
    // The first count bytes are inflated.
    void produced(std::size_t count)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            produced_ = count;
        }
        changed_.notify_one();
    }
    void fail()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        changed_.notify_all();
    }
    bool failed() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }
    // Waits until the first count bytes are there; false when the other side gave up.
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return produced_ >= count || failed_; });
        return !failed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t produced_ = 0;
    bool failed_ = false;
};

// Unfilters the inflated rows at source as they arrive (progress) and writes their pixels into the
// picture's rows. The inflated bytes of an interlaced file, which lie beyond the picture, go back
// to the system as they are used.
bool unfilterInto(const Layout& l, const uchar* source, uchar* bits, std::size_t stride, Progress& progress)
{
    const int bpp = fileBytesPerPixel(l.samples);
    const int outBpp = targetOf(l.samples).bytesPerPixel;
    const std::size_t rowBytes = std::size_t(l.width) * bpp;
    const int paletteSize = l.palette.size();
    std::vector<uchar> rows(2 * rowBytes, 0);
    uchar* current = rows.data();
    uchar* above = rows.data() + rowBytes;
    if (!l.interlaced) {
        for (std::size_t y = 0; y < l.height; ++y) {
            // A decode the program no longer waits for (it is ending) stops at its next row.
            if (JobStop::requested()) return false;
            const uchar* in = source + y * (rowBytes + 1);
            if (!progress.waitFor((y + 1) * (rowBytes + 1))) return false;
            if (!unfilterRow(bpp, in[0], in + 1, current, above, rowBytes)) return false;
            if (!convertPixels(l.samples, current, bits + y * stride, l.width, 1, paletteSize)) return false;
            std::swap(current, above);
        }
        return true;
    }
    const uchar* const start = source;
    const uchar* released = source;
    for (const Pass& p : kPasses) {
        const std::size_t columns = passColumns(l, p), passRowsCount = passRows(l, p);
        if (columns == 0 || passRowsCount == 0) continue;
        const std::size_t passBytes = columns * bpp;
        std::fill(rows.begin(), rows.end(), uchar(0));
        for (std::size_t r = 0; r < passRowsCount; ++r) {
            if (JobStop::requested()) return false;
            if (!progress.waitFor(static_cast<std::size_t>(source - start) + passBytes + 1)) return false;
            if (!unfilterRow(bpp, source[0], source + 1, current, above, passBytes)) return false;
            source += passBytes + 1;
            if (source - released >= (4 << 20)) {
                releasePages(const_cast<uchar*>(released), static_cast<std::size_t>(source - released));
                released = source;
            }
            uchar* out = bits + (p.y0 + r * p.dy) * stride + std::size_t(p.x0) * outBpp;
            if (!convertPixels(l.samples, current, out, columns, p.dx, paletteSize)) return false;
            std::swap(current, above);
        }
    }
    return true;
}

// Walks the chunks before the first IDAT, judging each: false when the file is not one this
// decoder takes, as far as they tell. The reader is left at the first IDAT's data.
bool readUpToData(FileReader& file, Layout* layout, ChunkJudge& judge, std::uint32_t* dataLength)
{
    if (!readSignature(file)) return false;
    std::vector<uchar> data;
    for (;;) {
        std::uint32_t length = 0;
        uchar type[4];
        if (!readChunkHeader(file, &length, type) || !judge.accepts(type, length)) return false;
        if (isType(type, "IDAT")) {
            *dataLength = length;
            return true;
        }
        if (length > kLargestChunk) return false;
        data.resize(length);
        if (!readChunkBody(file, type, data.data(), length) || !judge.take(type, data.data(), length)) return false;
        (void)layout;
    }
}

// Reads the IDAT payloads from the reader (the first one's header already read: firstLength), and
// the chunks after them up to IEND, and inflates the payloads into out as they come (ISA-L's
// streaming inflate, with the zlib wrapper and its Adler-32 checked), telling progress how far it
// got. False for a stream that is damaged, shorter or longer than expected or followed by more
// data, and for any chunk after it that this decoder leaves to Qt's reader.
bool inflateData(FileReader& file, ChunkJudge& judge, std::uint32_t firstLength, uchar* out, std::size_t expected,
                 Progress& progress)
{
    inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
    state.next_out = out;
    state.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(expected, 0xFFFFFFFFu));
    std::size_t given = state.avail_out;  // output bytes handed to the inflater so far
    uchar spill[16];                     // where output beyond the expected would go (it is refused)
    bool spilling = false;
    bool finished = false;
    std::vector<uchar> piece(256 * 1024);
    std::vector<uchar> data;
    uchar type[4] = {'I', 'D', 'A', 'T'};
    std::uint32_t length = firstLength;
    for (;;) {
        if (isType(type, "IDAT")) {
            // The payload in pieces, each checked into the chunk's CRC and inflated at once.
            std::uint32_t sum = libdeflate_crc32(0, type, 4);
            std::uint32_t left = length;
            while (left > 0) {
                if (JobStop::requested() || progress.failed()) return false;
                const std::uint32_t count = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(piece.size()));
                if (!file.read(piece.data(), count)) return false;
                sum = libdeflate_crc32(sum, piece.data(), count);
                left -= count;
                // Data after the end of the stream is Qt's reader's to judge.
                if (finished) return false;
                state.next_in = piece.data();
                state.avail_in = count;
                while (state.avail_in > 0 && !finished) {
                    if (state.avail_out == 0) {
                        if (given < expected) {
                            const std::size_t more = std::min<std::size_t>(expected - given, 0xFFFFFFFFu);
                            state.avail_out = static_cast<std::uint32_t>(more);
                            given += more;
                        } else {
                            // Every row is there: anything more the stream gives is refused.
                            spilling = true;
                            state.next_out = spill;
                            state.avail_out = sizeof spill;
                        }
                    }
                    if (isal_inflate(&state) != ISAL_DECOMP_OK) return false;
                    if (spilling && state.next_out != spill) return false;
                    finished = state.block_state == ISAL_BLOCK_FINISH;
                    if (!spilling) progress.produced(static_cast<std::size_t>(state.next_out - out));
                }
                if (state.avail_in > 0) return false;
            }
            uchar crc[4];
            if (!file.read(crc, 4) || sum != bigEndian32(crc)) return false;
            judge.tookData();
        } else {
            if (length > kLargestChunk) return false;
            data.resize(length);
            if (!readChunkBody(file, type, data.data(), length) || !judge.take(type, data.data(), length)) return false;
            if (judge.ended()) break;
        }
        if (!readChunkHeader(file, &length, type) || !judge.accepts(type, length)) return false;
    }
    // The whole stream, its checksum right, and every row of the picture in it.
    return finished && (spilling || state.next_out == out + expected);
}

} // namespace

bool PngDecoder::decodesAlone(const QString& path, bool* statesResolution)
{
    if (statesResolution) *statesResolution = false;
    try {
        FileReader file;
        if (!file.open(path)) return false;
        Layout layout;
        ChunkJudge judge(&layout);
        std::uint32_t length = 0;
        if (!readUpToData(file, &layout, judge, &length)) return false;
        // A resolution in other units, or with a zero, waits for the application's default.
        if (layout.hasResolution && (!layout.perMetre || layout.pixelsPerUnitX == 0 || layout.pixelsPerUnitY == 0))
            return false;
        QColorSpace space;
        if (!colourSpaceOf(layout.colour, &space)) return false;
        if (statesResolution) *statesResolution = layout.hasResolution;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

PngDecoder::Outcome PngDecoder::decode(const QString& path, QImage* picture, int* bitsPerSample)
{
    *picture = QImage();
    try {
        FileReader file;
        if (!file.open(path)) return Outcome::NotHandled;
        Layout layout;
        ChunkJudge judge(&layout);
        std::uint32_t chunkLength = 0;
        // The chunks before the pixels decide whether this decoder takes the file at all; one it
        // leaves to Qt's reader costs no more than reading them.
        if (!readUpToData(file, &layout, judge, &chunkLength)) return Outcome::NotHandled;
        // The colour space is settled before the pixels, so that a file whose colour chunks this
        // decoder does not answer for costs no inflating.
        QColorSpace colourSpace;
        if (!colourSpaceOf(layout.colour, &colourSpace)) return Outcome::NotHandled;

        const std::size_t width = layout.width, height = layout.height;
        const Target target = targetOf(layout.samples);
        const std::size_t stride = (width * target.bytesPerPixel + 3) & ~std::size_t(3);
        if (stride > static_cast<std::size_t>(INT_MAX)) return Outcome::NotHandled;
        const std::size_t pictureBytes = stride * height;
        const std::size_t filtered = filteredBytes(layout);
        // One mapping holds the picture's rows and, at its far end, the inflated rows. Rows written
        // front to back never reach the inflated row after them (a picture row is no longer than an
        // inflated one, give or take what the mapping holds beyond the picture), so a plain file is
        // unfiltered in place, a row as soon as it is inflated; an interlaced one writes each pass
        // all over the picture, so its inflated rows lie beyond it.
        const std::size_t length = layout.interlaced ? pictureBytes + filtered : std::max(pictureBytes + height, filtered);
        QImage image = mappedPicture(static_cast<int>(width), static_cast<int>(height), target.format,
                                     static_cast<qsizetype>(stride), length);
        if (image.isNull()) return Outcome::NotHandled;
        uchar* const bits = image.bits();
        uchar* const source = bits + length - filtered;
        // Every byte of a plain file's mapping is written: its pages are mapped in with one call. An
        // interlaced file's inflated rows come as they are written and go as they are used.
        populatePages(bits, layout.interlaced ? pictureBytes : length);

        // This thread reads the IDAT payloads and inflates them; a worker unfilters the rows behind
        // it (or, when none is free, this thread does once all are inflated).
        Progress progress;
        WorkerPool::Job<bool> rows = WorkerPool::run(
            [&] {
                bool ok = false;
                try {
                    ok = unfilterInto(layout, source, bits, stride, progress);
                } catch (const std::bad_alloc&) {
                }
                if (!ok) progress.fail();
                return ok;
            },
            WorkerPool::Priority::Inherit);
        // (Nothing leaves before the worker is done with what it was given.)
        bool inflated = false;
        try {
            inflated = inflateData(file, judge, chunkLength, source, filtered, progress);
        } catch (const std::bad_alloc&) {
        }
        if (!inflated) progress.fail();
        bool unfiltered = false;
        try {
            unfiltered = rows.result();
        } catch (...) {
            unfiltered = false;
        }
        if (!inflated || !unfiltered) return Outcome::NotHandled;
        // Nothing of the inflated bytes is left in the picture: the bytes past a row's pixels are
        // zeros, and the mapping beyond the rows goes back to the system.
        const std::size_t used = width * target.bytesPerPixel;
        if (used < stride)
            for (std::size_t y = 0; y < height; ++y) std::memset(bits + y * stride + used, 0, stride - used);
        releasePages(bits + pictureBytes, length - pictureBytes);

        if (layout.samples == Samples::Palette8) image.setColorTable(layout.palette);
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
        if (bitsPerSample) *bitsPerSample = bitsOf(layout.samples);
        return Outcome::Decoded;
    } catch (const std::bad_alloc&) {
        *picture = QImage();
        return Outcome::NotHandled;
    }
}

} // namespace platform
