#include "platform/imaging/ReducedTiffReader.h"

#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace platform {

namespace {

// The most threads a reduction uses at once, and the largest band of decoded rows one holds.
constexpr unsigned kMaxThreads = 8;
constexpr uint64_t kMaxBandBytes = 256ull << 20;

// How the stored samples of a pixel become the channels of the output.
enum class Kind {
    Rgb,               // red, green, blue
    RgbaAssociated,    // red, green and blue premultiplied, alpha
    RgbaUnassociated,  // red, green, blue, alpha: premultiplied before they are summed
    Grey,              // black is zero
    GreyInverted,      // white is zero (8 bits)
};

struct Layout {
    Kind kind = Kind::Rgb;
    uint32_t width = 0;       // stored picture pixels
    uint32_t height = 0;
    int samples = 0;          // per pixel, as stored; also the sums kept per output pixel
    bool sixteenBit = false;  // else 8 bits per sample
    bool tiled = false;
    uint32_t bandRows = 0;    // rows of a strip, or of a row of tiles
    uint32_t tileWidth = 0;
    size_t pixelBytes = 0;
    size_t rowBytes = 0;      // one stored row of the whole width
};

// libtiff's messages for a handle of this reader are dropped: a failure shows in a read's result.
int dropMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* openForReading(const QByteArray& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, dropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropMessage, nullptr);
    TIFF* tif = TIFFOpenExt(path.constData(), "r", options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// The layout of the current image when it is one this reader reads.
bool readLayout(TIFF* tif, Layout& layout)
{
    uint16_t photometric = 0;
    // Qt's reader refuses an image without the tag; such a file is left to the whole decode.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return false;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (bits != 8 && bits != 16) return false;
    if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID) return false;
    if (planar != PLANARCONFIG_CONTIG && samples > 1) return false;
    if (compression == COMPRESSION_OJPEG || !TIFFIsCODECConfigured(compression)) return false;

    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    const bool hasExtra = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds;
    switch (photometric) {
    case PHOTOMETRIC_RGB:
        if (samples == 3 && !hasExtra) {
            layout.kind = Kind::Rgb;
        } else if (samples == 4 && bits == 8 && hasExtra && extraCount == 1 && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA) {
            layout.kind = Kind::RgbaAssociated;
        } else if (samples == 4 && bits == 8 && hasExtra && extraCount == 1 && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
            layout.kind = Kind::RgbaUnassociated;
        } else {
            return false;
        }
        break;
    case PHOTOMETRIC_MINISBLACK:
        if (samples != 1 || hasExtra) return false;
        layout.kind = Kind::Grey;
        break;
    case PHOTOMETRIC_MINISWHITE:
        if (samples != 1 || hasExtra || bits != 8) return false;
        layout.kind = Kind::GreyInverted;
        break;
    default: return false;
    }

    layout.width = width;
    layout.height = height;
    layout.samples = samples;
    layout.sixteenBit = bits == 16;
    layout.pixelBytes = static_cast<size_t>(samples) * (bits / 8);
    layout.rowBytes = layout.pixelBytes * width;
    layout.tiled = TIFFIsTiled(tif) != 0;
    if (layout.tiled) {
        uint32_t tileWidth = 0;
        uint32_t tileLength = 0;
        // Qt's reader refuses tiles that are no multiple of 16 for some of these layouts.
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength)
            || tileWidth == 0 || tileLength == 0 || tileWidth % 16 || tileLength % 16)
            return false;
        const uint64_t tileBytes = uint64_t(tileWidth) * tileLength * layout.pixelBytes;
        if (static_cast<uint64_t>(TIFFTileSize64(tif)) != tileBytes) return false;
        // Qt's reader takes a tile larger than its whole picture for a damaged file and refuses it.
        const uint64_t qtPixelBytes = layout.kind == Kind::Rgb ? (bits == 16 ? 8 : 4)
                                      : layout.kind == Kind::Grey || layout.kind == Kind::GreyInverted ? bits / 8
                                                                                                       : 4;
        if (tileBytes > ((uint64_t(width) * qtPixelBytes + 3) & ~uint64_t(3)) * height) return false;
        layout.tileWidth = tileWidth;
        layout.bandRows = std::min(tileLength, height);
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        if (rowsPerStrip == 0) return false;
        if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != layout.rowBytes) return false;
        layout.bandRows = std::min(rowsPerStrip, height);
    }
    return uint64_t(layout.bandRows) * layout.rowBytes <= kMaxBandBytes;
}

// The stored rows of one handle, decoded a band (a strip or a row of tiles) at a time.
class BandReader {
public:
    BandReader(TIFF* tif, const Layout& layout) : tif_(tif), layout_(layout)
    {
        band_.resize(layout.bandRows * layout.rowBytes);
        if (layout.tiled) tile_.resize(size_t(layout.tileWidth) * layout.bandRows * layout.pixelBytes);
    }

    // Stored row y, the whole width; null when libtiff fails on its band.
    const uint8_t* row(uint32_t y)
    {
        const uint32_t band = y / layout_.bandRows;
        if (band != loaded_ && !load(band)) return nullptr;
        return band_.data() + size_t(y - band * layout_.bandRows) * layout_.rowBytes;
    }

private:
    bool load(uint32_t band)
    {
        loaded_ = kNone;
        // A read the program no longer waits for (it is ending) stops at its next strip.
        if (JobStop::requested()) return false;
        const uint32_t top = band * layout_.bandRows;
        const uint32_t rows = std::min(layout_.bandRows, layout_.height - top);
        if (!layout_.tiled) {
            const tmsize_t wanted = static_cast<tmsize_t>(rows * layout_.rowBytes);
            if (TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, top, 0), band_.data(), wanted) < wanted) return false;
        } else {
            const tmsize_t tileBytes = static_cast<tmsize_t>(tile_.size());
            const size_t tileRowBytes = size_t(layout_.tileWidth) * layout_.pixelBytes;
            for (uint32_t x = 0; x < layout_.width; x += layout_.tileWidth) {
                if (TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, x, top, 0, 0), tile_.data(), tileBytes) < tileBytes)
                    return false;
                const size_t bytes = std::min(layout_.tileWidth, layout_.width - x) * layout_.pixelBytes;
                for (uint32_t r = 0; r < rows; ++r) {
                    std::memcpy(band_.data() + r * layout_.rowBytes + x * layout_.pixelBytes,
                                tile_.data() + r * tileRowBytes, bytes);
                }
            }
        }
        loaded_ = band;
        return true;
    }

    static constexpr uint32_t kNone = 0xffffffffu;
    TIFF* tif_;
    const Layout& layout_;
    std::vector<uint8_t> band_;
    std::vector<uint8_t> tile_;
    uint32_t loaded_ = kNone;
};

// Adds each block's samples of one stored row to the block's sums (Samples sums per block).
template <typename Sample, int Samples>
void addPlain(const uint8_t* bytes, uint32_t width, uint32_t factor, uint64_t* sums)
{
    const Sample* row = reinterpret_cast<const Sample*>(bytes);
    for (uint32_t x0 = 0; x0 < width; x0 += factor, sums += Samples) {
        const uint32_t x1 = std::min(width, x0 + factor);
        uint64_t block[Samples] = {};
        for (uint32_t x = x0; x < x1; ++x) {
            for (int c = 0; c < Samples; ++c) block[c] += row[size_t(x) * Samples + c];
        }
        for (int c = 0; c < Samples; ++c) sums[c] += block[c];
    }
}

// The same for 8-bit RGBA with unassociated alpha, each colour premultiplied as libtiff's RGBA
// reader does it, (value × alpha + 127) / 255.
void addUnassociated(const uint8_t* row, uint32_t width, uint32_t factor, uint64_t* sums)
{
    for (uint32_t x0 = 0; x0 < width; x0 += factor, sums += 4) {
        const uint32_t x1 = std::min(width, x0 + factor);
        uint64_t block[4] = {};
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p = row + size_t(x) * 4;
            const uint32_t a = p[3];
            block[0] += (p[0] * a + 127) / 255;
            block[1] += (p[1] * a + 127) / 255;
            block[2] += (p[2] * a + 127) / 255;
            block[3] += a;
        }
        for (int c = 0; c < 4; ++c) sums[c] += block[c];
    }
}

void addRow(const Layout& layout, uint32_t factor, const uint8_t* row, uint64_t* sums)
{
    switch (layout.kind) {
    case Kind::Rgb:
        if (layout.sixteenBit) addPlain<uint16_t, 3>(row, layout.width, factor, sums);
        else addPlain<uint8_t, 3>(row, layout.width, factor, sums);
        break;
    case Kind::RgbaAssociated: addPlain<uint8_t, 4>(row, layout.width, factor, sums); break;
    case Kind::RgbaUnassociated: addUnassociated(row, layout.width, factor, sums); break;
    case Kind::Grey:
    case Kind::GreyInverted:
        if (layout.sixteenBit) addPlain<uint16_t, 1>(row, layout.width, factor, sums);
        else addPlain<uint8_t, 1>(row, layout.width, factor, sums);
        break;
    }
}

// A 16-bit sample to 8 bits, rounded as Qt converts its 16-bit formats.
inline uint32_t to8(uint32_t v)
{
    return (v + 128 - ((v + 128) >> 8)) >> 8;
}

// One output row from the sums of its blocks, each the mean of the rows × columns it covers.
void writeRow(const Layout& layout, uint32_t factor, uint32_t rows, const uint64_t* sums, QRgb* out)
{
    for (uint32_t x0 = 0; x0 < layout.width; x0 += factor, sums += layout.samples, ++out) {
        const uint64_t count = uint64_t(rows) * (std::min(layout.width, x0 + factor) - x0);
        auto mean = [count](uint64_t sum) { return static_cast<uint32_t>((sum + count / 2) / count); };
        switch (layout.kind) {
        case Kind::Rgb:
            *out = layout.sixteenBit ? qRgb(to8(mean(sums[0])), to8(mean(sums[1])), to8(mean(sums[2])))
                                     : qRgb(mean(sums[0]), mean(sums[1]), mean(sums[2]));
            break;
        case Kind::RgbaAssociated:
        case Kind::RgbaUnassociated: *out = qRgba(mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3])); break;
        case Kind::Grey: {
            const uint32_t v = layout.sixteenBit ? to8(mean(sums[0])) : mean(sums[0]);
            *out = qRgb(v, v, v);
            break;
        }
        case Kind::GreyInverted: {
            const uint32_t v = 255 - mean(sums[0]);
            *out = qRgb(v, v, v);
            break;
        }
        }
    }
}

struct Target {
    uchar* bits;
    qsizetype stride;
};

// Output rows first to last (exclusive) through one handle. False when libtiff fails or another
// part has failed.
bool reduceRows(TIFF* tif, const Layout& layout, uint32_t factor, uint32_t first, uint32_t last, Target target,
                const std::atomic<bool>& failed)
{
    BandReader reader(tif, layout);
    const uint32_t outWidth = (layout.width - 1) / factor + 1;
    std::vector<uint64_t> sums(size_t(outWidth) * layout.samples);
    for (uint32_t oy = first; oy < last; ++oy) {
        if (failed.load(std::memory_order_relaxed)) return false;
        std::fill(sums.begin(), sums.end(), 0);
        const uint32_t top = oy * factor;
        const uint32_t bottom = static_cast<uint32_t>(std::min<uint64_t>(layout.height, uint64_t(top) + factor));
        for (uint32_t y = top; y < bottom; ++y) {
            const uint8_t* row = reader.row(y);
            if (!row) return false;
            addRow(layout, factor, row, sums.data());
        }
        writeRow(layout, factor, bottom - top, sums.data(), reinterpret_cast<QRgb*>(target.bits + oy * target.stride));
    }
    return true;
}

// The resolution and colour space as Qt's TIFF reader sets them on its picture.
// Dots per metre from a resolution in dots per unit (units per metre given); a damaged file may
// state a resolution no picture can carry (not finite, or beyond an int), which is left unset.
void setDotsPerMeter(QImage& picture, double perUnit, double unitsPerMeter, bool horizontal)
{
    const double value = std::round(perUnit * unitsPerMeter);
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return;
    if (horizontal) picture.setDotsPerMeterX(static_cast<int>(value));
    else picture.setDotsPerMeterY(static_cast<int>(value));
}

void carryOver(TIFF* tif, QImage& picture)
{
    float resX = 0;
    float resY = 0;
    uint16_t unit = 0;
    if (!TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) unit = RESUNIT_INCH;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resX) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resY)) {
        if (unit == RESUNIT_CENTIMETER || unit == RESUNIT_INCH) {
            const double unitsPerMeter = unit == RESUNIT_CENTIMETER ? 100.0 : 100 / 2.54;
            setDotsPerMeter(picture, resX, unitsPerMeter, true);
            setDotsPerMeter(picture, resY, unitsPerMeter, false);
        }
    }
    uint32_t count = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &profile) && profile)
        picture.setColorSpace(QColorSpace::fromIccProfile(QByteArray(static_cast<const char*>(profile), static_cast<int>(count))));
}

} // namespace

QImage ReducedTiffReader::read(const QString& path, int factor)
{
    if (factor < 2) return QImage();
    const QByteArray name = QFile::encodeName(path);
    TIFF* tif = openForReading(name);
    if (!tif) return QImage();
    Layout layout;
    QImage picture;
    try {
        if (readLayout(tif, layout)) {
            const uint32_t k = static_cast<uint32_t>(factor);
            const bool alpha = layout.kind == Kind::RgbaAssociated || layout.kind == Kind::RgbaUnassociated;
            picture = QImage(static_cast<int>((layout.width - 1) / k + 1), static_cast<int>((layout.height - 1) / k + 1),
                             alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        }
    } catch (const std::bad_alloc&) {
        picture = QImage();
    }
    if (picture.isNull()) {
        TIFFClose(tif);
        return QImage();
    }
    carryOver(tif, picture);

    const uint32_t factorRows = static_cast<uint32_t>(factor);
    const uint32_t outRows = static_cast<uint32_t>(picture.height());
    const uint32_t bands = (layout.height - 1) / layout.bandRows + 1;
    // Parts of at least two bands each, so that few bands are decoded by two threads.
    const uint32_t processors = static_cast<uint32_t>(std::max(1, QThread::idealThreadCount()));
    const uint32_t parts = std::max<uint32_t>(1, std::min<uint32_t>({processors, kMaxThreads, outRows, std::max<uint32_t>(1, bands / 2)}));
    const Target target{picture.bits(), picture.bytesPerLine()};
    std::atomic<bool> failed{false};
    // The parts run on the calling thread and on workers of the pool. A libtiff handle serves one
    // thread: the calling thread reads with the one opened above, every part elsewhere opens its own.
    QThread* const caller = QThread::currentThread();
    WorkerPool::forEach(static_cast<int>(parts), static_cast<int>(parts), [&](int index) {
        const uint32_t first = static_cast<uint32_t>(uint64_t(outRows) * static_cast<uint32_t>(index) / parts);
        const uint32_t last = static_cast<uint32_t>(uint64_t(outRows) * (static_cast<uint32_t>(index) + 1) / parts);
        if (failed) return;
        TIFF* handle = QThread::currentThread() == caller ? tif : openForReading(name);
        if (!handle) {
            failed = true;
            return;
        }
        try {
            if (!reduceRows(handle, layout, factorRows, first, last, target, failed)) failed = true;
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (handle != tif) TIFFClose(handle);
    });
    TIFFClose(tif);
    if (failed) return QImage();
    return picture;
}

} // namespace platform
