#include "platform/imaging/TiffPicture.h"

#include "platform/base/SafeFileWriter.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/StripCompressor.h"

#include <QFile>
#include <QHash>
#include <QVector>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// libtiff messages of one open file go to the QString given as user data instead of stderr.
int collectError(TIFF*, void* userData, const char* module, const char* fmt, va_list ap)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    auto* errors = static_cast<QString*>(userData);
    if (!errors->isEmpty()) errors->append(QStringLiteral("; "));
    if (module && *module) errors->append(QString::fromLocal8Bit(module) + QStringLiteral(": "));
    errors->append(QString::fromLocal8Bit(text));
    return 1;  // handled: the global handlers are not called
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* openTiff(const QString& path, const char* mode, QString* errors)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), mode, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// libtiff's output goes to the temporary file of a SafeFileWriter; position is libtiff's file
// position. A failed write reaches libtiff as a short write, and the writer keeps the reason.
struct ClientFile {
    SafeFileWriter* file;
    toff_t position;
};

tmsize_t clientRead(thandle_t handle, void* data, tmsize_t size)
{
    auto* client = static_cast<ClientFile*>(handle);
    const qint64 n = client->file->readAt(static_cast<qint64>(client->position), data, static_cast<qint64>(size));
    if (n < 0) return -1;
    client->position += static_cast<toff_t>(n);
    return static_cast<tmsize_t>(n);
}

tmsize_t clientWrite(thandle_t handle, void* data, tmsize_t size)
{
    auto* client = static_cast<ClientFile*>(handle);
    if (!client->file->writeAt(static_cast<qint64>(client->position), data, static_cast<qint64>(size))) return -1;
    client->position += static_cast<toff_t>(size);
    return size;
}

toff_t clientSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* client = static_cast<ClientFile*>(handle);
    switch (whence) {
    case SEEK_SET: client->position = offset; break;
    case SEEK_CUR: client->position += offset; break;
    case SEEK_END: {
        const qint64 size = client->file->size();
        if (size < 0) return static_cast<toff_t>(-1);
        client->position = static_cast<toff_t>(size) + offset;
        break;
    }
    default: return static_cast<toff_t>(-1);
    }
    return client->position;
}

int clientClose(thandle_t)
{
    return 0;  // the SafeFileWriter closes the file
}

toff_t clientSize(thandle_t handle)
{
    const qint64 size = static_cast<ClientFile*>(handle)->file->size();
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

int clientMap(thandle_t, void**, toff_t*)
{
    return 0;  // not mapped: libtiff reads through clientRead
}

void clientUnmap(thandle_t, void*, toff_t)
{
}

TIFF* openTiffOn(ClientFile* client, const char* mode, QString* errors)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* tif = TIFFClientOpenExt("crop", mode, client, clientRead, clientWrite, clientSeek, clientClose, clientSize,
                                  clientMap, clientUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// The colour space signature of an ICC profile (header bytes 16..19), e.g. "RGB ", "GRAY", "CMYK".
QByteArray profileColorSpace(const QByteArray& icc)
{
    return icc.size() >= 128 ? icc.mid(16, 4) : QByteArray();
}

// A profile whose header is whole, carries the profile signature and declares no more bytes than
// there are.
bool looksLikeIccProfile(const QByteArray& icc)
{
    if (icc.size() < 128 || icc.mid(36, 4) != "acsp") return false;
    const auto* b = reinterpret_cast<const uchar*>(icc.constData());
    const quint32 declared = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return declared >= 128 && declared <= static_cast<quint32>(icc.size());
}

void logDamagedProfile(const QString& where)
{
    SystemLog::write(SystemLog::kWarning,
                     QStringLiteral("The ICC colour profile of %1 is damaged; it is left out").arg(where));
}

// The fewest bits per sample of a palette TIFF (1, 2, 4 or 8) that index count colours.
uint16_t paletteBits(int count)
{
    if (count <= 2) return 1;
    if (count <= 4) return 2;
    if (count <= 16) return 4;
    return 8;
}

float usableResolution(float ppi)
{
    return std::isfinite(ppi) && ppi > 0.0f ? ppi : 72.0f;
}

// zlib's fastest level: a crop of tens of megapixels saves in a fraction of the time of the
// default level, for files only a little larger.
const int kZipLevel = 1;

// Rows of the picture converted at once while its colours are counted.
const int kBandRows = 64;

// The colours of picture laid over white (opaque), in the order they first appear row by row,
// each with its index in that order; the counting stops at 257, one more than a palette holds.
// False when a band of rows could not be converted (out of memory).
bool paletteOf(const QImage& picture, QVector<QRgb>* colors, QHash<QRgb, int>* indexOf)
{
    for (int top = 0; top < picture.height() && colors->size() <= 256; top += kBandRows) {
        const int count = std::min(kBandRows, picture.height() - top);
        const QImage flat = ImageTransforms::flattenedOnWhite(PictureView::rows(picture, top, count));
        if (flat.isNull()) return false;
        for (int y = 0; y < count && colors->size() <= 256; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
            for (int x = 0; x < flat.width() && colors->size() <= 256; ++x) {
                const QRgb c = in[x] | 0xff000000u;
                if (!indexOf->contains(c)) {
                    indexOf->insert(c, colors->size());
                    colors->append(c);
                }
            }
        }
    }
    return true;
}

// How the pixels of a row are laid out in the file.
enum class RowLayout {
    Bilevel,  // 1 bit, most significant bit first; 1 is black (grey levels below 128)
    Grey,     // 8-bit grey, BlackIsZero
    Rgb,      // 8-bit R, G, B
    Rgba,     // 8-bit R, G, B and unassociated alpha
    Palette,  // indices of bits bits, most significant bits first
};

// count rows of picture from row first in the file's layout, rowBytes apart in out. Everything
// but Rgba is laid over white first. Reads picture only, so several threads may fill rows of the
// same picture at once. False when the rows could not be converted (out of memory).
bool fillRows(const QImage& picture, RowLayout layout, const QHash<QRgb, int>& indexOf, int bits, int first, int count,
              unsigned char* out, size_t rowBytes)
{
    const QImage band = PictureView::rows(picture, first, count);
    if (band.isNull()) return false;
    const int width = band.width();
    switch (layout) {
    case RowLayout::Bilevel:
    case RowLayout::Grey: {
        const QImage grey = ImageTransforms::grayscale(band);
        if (grey.isNull()) return false;
        for (int y = 0; y < count; ++y) {
            const uchar* in = grey.constScanLine(y);
            unsigned char* row = out + static_cast<size_t>(y) * rowBytes;
            if (layout == RowLayout::Grey) {
                std::memcpy(row, in, static_cast<size_t>(width));
                continue;
            }
            std::memset(row, 0, rowBytes);
            for (int x = 0; x < width; ++x)
                if (in[x] < 128) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        return true;
    }
    case RowLayout::Rgb: {
        const QImage flat = ImageTransforms::flattenedOnWhite(band);
        if (flat.isNull()) return false;
        for (int y = 0; y < count; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
            unsigned char* row = out + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<unsigned char>(qRed(in[x]));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
                row[3 * x + 2] = static_cast<unsigned char>(qBlue(in[x]));
            }
        }
        return true;
    }
    case RowLayout::Rgba: {
        const QImage rgba = band.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull()) return false;
        for (int y = 0; y < count; ++y)
            std::memcpy(out + static_cast<size_t>(y) * rowBytes, rgba.constScanLine(y), static_cast<size_t>(width) * 4);
        return true;
    }
    case RowLayout::Palette: {
        const QImage flat = ImageTransforms::flattenedOnWhite(band);
        if (flat.isNull()) return false;
        for (int y = 0; y < count; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
            unsigned char* row = out + static_cast<size_t>(y) * rowBytes;
            std::memset(row, 0, rowBytes);
            for (int x = 0; x < width; ++x) {
                const int index = indexOf.value(in[x] | 0xff000000u);
                const int bit = x * bits;
                row[bit >> 3] |= static_cast<unsigned char>(index << (8 - bits - (bit & 7)));
            }
        }
        return true;
    }
    }
    return false;
}

} // namespace

TiffPicture::TiffPicture() = default;

TiffPicture::~TiffPicture() = default;  // an unclosed temporary file is removed by its writer

bool TiffPicture::open(const QString& path)
{
    samplesPerPixel_ = 0;
    bitsPerSample_ = 0;
    photometric_ = -1;
    hasColorMap_ = false;
    profile_.clear();
    error_.clear();

    QString errors;
    TIFF* tif = openTiff(path, "r", &errors);
    if (!tif) {
        error_ = errors.isEmpty() ? QStringLiteral("Cannot open ") + path : errors;
        return false;
    }
    uint16_t samples = 0;
    uint16_t bits = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    uint32_t iccSize = 0;
    void* iccData = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &iccData) && iccData && iccSize > 0)
        profile_ = QByteArray(static_cast<const char*>(iccData), static_cast<int>(iccSize));
    uint16_t photometric = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric_ = photometric;
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    hasColorMap_ = photometric_ == PHOTOMETRIC_PALETTE && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)
                   && red && green && blue;
    TIFFClose(tif);
    if (!profile_.isEmpty() && !looksLikeIccProfile(profile_)) {
        logDamagedProfile(path);
        profile_.clear();
    }
    samplesPerPixel_ = samples;
    bitsPerSample_ = bits;
    return true;
}

QByteArray TiffPicture::colorProfile() const
{
    return profile_;
}

int TiffPicture::samplesPerPixel() const
{
    return samplesPerPixel_;
}

int TiffPicture::bitsPerSample() const
{
    return bitsPerSample_;
}

int TiffPicture::photometric() const
{
    return photometric_;
}

bool TiffPicture::hasColorMap() const
{
    return hasColorMap_;
}

bool TiffPicture::createInPlace(SafeFileWriter& file, int endian)
{
    file_.reset();
    written_ = false;
    writeOk_ = false;
    error_.clear();
    inPlace_ = &file;
    endian_ = endian;
    return true;
}

bool TiffPicture::create(const QString& path, int endian)
{
    file_.reset();
    inPlace_ = nullptr;
    written_ = false;
    writeOk_ = false;
    error_.clear();
    auto file = std::make_unique<SafeFileWriter>(path);
    if (!file->open()) {
        error_ = file->errorText();
        return false;
    }
    file_ = std::move(file);
    endian_ = endian;
    return true;
}

void TiffPicture::setSamplesPerPixel(int n)
{
    samplesPerPixel_ = n;
}

void TiffPicture::setCompressionThreads(int threads)
{
    compressionThreads_ = std::max(0, threads);
}

void TiffPicture::setVerticalResolution(float ppi)
{
    yResolution_ = ppi;
}

void TiffPicture::setHorizontalResolution(float ppi)
{
    xResolution_ = ppi;
}

void TiffPicture::setChromaticities(const QVector<float>& whitePoint, const QVector<float>& primaries)
{
    whitePoint_ = whitePoint.size() == 2 ? whitePoint : QVector<float>();
    primaries_ = primaries.size() == 6 ? primaries : QVector<float>();
}

bool TiffPicture::setColorProfile(const QByteArray& icc)
{
    if (!looksLikeIccProfile(icc)) {
        if (!icc.isEmpty()) logDamagedProfile(QStringLiteral("the picture to write"));
        profile_.clear();
        return false;
    }
    profile_ = icc;
    return true;
}

bool TiffPicture::writeBW()
{
    return write(Kind::Bilevel);
}

bool TiffPicture::writeGray()
{
    return write(Kind::Gray);
}

bool TiffPicture::writeRGB()
{
    return write(Kind::Rgb);
}

bool TiffPicture::writePalette()
{
    return write(Kind::Palette);
}

bool TiffPicture::write(Kind kind)
{
    SafeFileWriter* const file = inPlace_ ? inPlace_ : file_.get();
    if (!file) {
        error_ = QStringLiteral("No file was created");
        return false;
    }
    if (written_) {
        error_ = QStringLiteral("The file already holds an image");
        return false;
    }
    written_ = true;
    if (pict.isNull()) {
        error_ = QStringLiteral("No picture to write");
        return false;
    }

    // The tags that describe the layout of the rows in the file. The rows themselves are made
    // from pict a band at a time, when they are written (fillRows below).
    uint16_t samples = 1;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool alpha = false;
    std::vector<uint16_t> colorMap;  // red, then green, then blue entries, 1 << bits each
    QHash<QRgb, int> indexOf;        // palette colour: the index of each opaque colour
    if (kind == Kind::Palette) {
        QVector<QRgb> colors;
        if (!paletteOf(pict, &colors, &indexOf)) {
            error_ = QStringLiteral("Not enough memory for the picture");
            return false;
        }
        if (colors.size() > 256) {
            kind = Kind::Rgb;
        } else {
            bits = paletteBits(colors.size());
            photometric = PHOTOMETRIC_PALETTE;
            const int entries = 1 << bits;
            colorMap.assign(static_cast<size_t>(3 * entries), 0);
            for (int i = 0; i < colors.size(); ++i) {
                colorMap[static_cast<size_t>(i)] = static_cast<uint16_t>(qRed(colors[i]) * 257);
                colorMap[static_cast<size_t>(entries + i)] = static_cast<uint16_t>(qGreen(colors[i]) * 257);
                colorMap[static_cast<size_t>(2 * entries + i)] = static_cast<uint16_t>(qBlue(colors[i]) * 257);
            }
        }
    }
    switch (kind) {
    case Kind::Palette:
    case Kind::Gray: break;
    case Kind::Bilevel:
        bits = 1;
        photometric = PHOTOMETRIC_MINISWHITE;
        break;
    case Kind::Rgb:
        alpha = samplesPerPixel_ == 4 && pict.hasAlphaChannel();
        samples = alpha ? 4 : 3;
        photometric = PHOTOMETRIC_RGB;
        break;
    }

    const uint32_t width = static_cast<uint32_t>(pict.width());
    const uint32_t height = static_cast<uint32_t>(pict.height());
    const qint64 rowBytes = (static_cast<qint64>(width) * samples * bits + 7) / 8;

    // Classic TIFF offsets end at 4 GiB; a picture whose data come near that is written as BigTIFF.
    QByteArray mode("w");
    if (endian_ == 1) mode += 'b';
    if (endian_ == 2) mode += 'l';
    if (rowBytes * height > 2000000000LL) mode += '8';

    QString errors;
    ClientFile client{file, 0};
    TIFF* tif = openTiffOn(&client, mode.constData(), &errors);
    if (!tif) {
        if (file->failed()) error_ = file->errorText();
        else error_ = errors.isEmpty() ? QStringLiteral("Cannot open the temporary file") : errors;
        return false;
    }

    const uint16_t compression =
        TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width)
              && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height)
              && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits)
              && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples)
              && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric)
              && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
              && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
              && TIFFSetField(tif, TIFFTAG_COMPRESSION, compression)
              && TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(usableResolution(xResolution_)))
              && TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(usableResolution(yResolution_)))
              && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // (Differences of palette indices mean nothing, so palette rows are not predicted.)
    const bool predicted = bits == 8 && kind != Kind::Palette;
    if (ok && predicted) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (ok && kind == Kind::Palette) {
        const size_t entries = colorMap.size() / 3;
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, colorMap.data(), colorMap.data() + entries,
                          colorMap.data() + 2 * entries);
    }
    // zlib's fastest level: a crop of tens of megapixels saves in a fraction of the time of the
    // default level, for files only a little larger.
    if (ok && compression == COMPRESSION_ADOBE_DEFLATE) ok = TIFFSetField(tif, TIFFTAG_ZIPQUALITY, kZipLevel);
    if (ok && alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const QByteArray wantedSpace =
        kind == Kind::Rgb || kind == Kind::Palette ? QByteArray("RGB ") : QByteArray("GRAY");
    if (ok && !profile_.isEmpty() && profileColorSpace(profile_) == wantedSpace)
        ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile_.size()), profile_.constData());
    const uint32_t rowsPerStrip = ok ? TIFFDefaultStripSize(tif, 0) : 1;
    if (ok && kind != Kind::Gray && kind != Kind::Bilevel && whitePoint_.size() == 2)
        ok = TIFFSetField(tif, TIFFTAG_WHITEPOINT, whitePoint_.data());
    if (ok && kind != Kind::Gray && kind != Kind::Bilevel && primaries_.size() == 6)
        ok = TIFFSetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, primaries_.data());
    if (ok) ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    RowLayout layoutOfRows = RowLayout::Rgb;
    switch (kind) {
    case Kind::Bilevel: layoutOfRows = RowLayout::Bilevel; break;
    case Kind::Gray: layoutOfRows = RowLayout::Grey; break;
    case Kind::Rgb: layoutOfRows = alpha ? RowLayout::Rgba : RowLayout::Rgb; break;
    case Kind::Palette: layoutOfRows = RowLayout::Palette; break;
    }
    const QImage& picture = pict;
    std::atomic<bool> rowsFailed{false};  // a band of rows could not be made (out of memory)
    const StripCompressor::FillRows fill = [&](uint32_t first, uint32_t count, unsigned char* out) {
        const bool made = fillRows(picture, layoutOfRows, indexOf, bits, static_cast<int>(first),
                                   static_cast<int>(count), out, static_cast<size_t>(rowBytes));
        if (!made) rowsFailed = true;
        return made;
    };
    QString compressError;
    if (ok && compression == COMPRESSION_ADOBE_DEFLATE) {
        // Strips are compressed on worker threads and written as they are, in order.
        StripCompressor::Layout layout;
        layout.height = height;
        layout.rowsPerStrip = rowsPerStrip;
        layout.rowBytes = static_cast<size_t>(rowBytes);
        layout.predictorStride = predicted ? samples : 0;
        layout.level = kZipLevel;
        ok = StripCompressor::run(
            layout, compressionThreads_, fill,
            [tif](uint32_t strip, const unsigned char* bytes, size_t size) {
                const auto count = static_cast<tmsize_t>(size);
                return TIFFWriteRawStrip(tif, strip, const_cast<unsigned char*>(bytes), count) == count;
            },
            &compressError);
    } else if (ok) {
        // libtiff compresses (LZW), a strip at a time.
        std::vector<unsigned char> strip(static_cast<size_t>(rowsPerStrip) * static_cast<size_t>(rowBytes));
        for (uint32_t first = 0, index = 0; ok && first < height; first += rowsPerStrip, ++index) {
            const uint32_t count = std::min(rowsPerStrip, height - first);
            ok = fill(first, count, strip.data())
                 && TIFFWriteEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(count) * rowBytes) >= 0;
        }
    }
    if (ok) ok = TIFFFlush(tif) != 0;
    TIFFClose(tif);

    if (file->failed()) ok = false;
    if (!ok) {
        // A failed write of the file is the reason, whatever libtiff made of it.
        if (file->failed()) error_ = file->errorText();
        else if (rowsFailed) error_ = QStringLiteral("Not enough memory for the picture");
        else if (!compressError.isEmpty()) error_ = compressError;
        else error_ = errors.isEmpty() ? QStringLiteral("libtiff could not write the image") : errors;
        return false;
    }
    writeOk_ = true;
    return true;
}

bool TiffPicture::close()
{
    if (inPlace_) {
        const bool ok = writeOk_;
        if (!ok && error_.isEmpty()) error_ = QStringLiteral("No image was written");
        inPlace_ = nullptr;
        written_ = false;
        writeOk_ = false;
        return ok;
    }
    if (!file_) {
        error_ = QStringLiteral("No file was created");
        return false;
    }
    bool ok = false;
    if (writeOk_) {
        ok = file_->commit();
        if (!ok) error_ = file_->errorText();
    } else {
        file_->discard();
        if (error_.isEmpty()) error_ = QStringLiteral("No image was written");
    }
    file_.reset();
    written_ = false;
    writeOk_ = false;
    return ok;
}

QString TiffPicture::errorText() const
{
    return error_;
}

} // namespace platform
