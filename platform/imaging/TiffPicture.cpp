#include "platform/imaging/TiffPicture.h"

#include "platform/base/SafeFileWriter.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/ImageTransforms.h"

#include <QFile>
#include <QHash>
#include <QVector>

#include <tiffio.h>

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

bool TiffPicture::createInPlace(const QString& path, int endian)
{
    file_.reset();
    written_ = false;
    writeOk_ = false;
    error_.clear();
    inPlacePath_ = path;
    endian_ = endian;
    if (path.isEmpty()) {
        error_ = QStringLiteral("No file name");
        return false;
    }
    return true;
}

bool TiffPicture::create(const QString& path, int endian)
{
    file_.reset();
    inPlacePath_.clear();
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

void TiffPicture::setVerticalResolution(float ppi)
{
    yResolution_ = ppi;
}

void TiffPicture::setHorizontalResolution(float ppi)
{
    xResolution_ = ppi;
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
    if (!file_ && inPlacePath_.isEmpty()) {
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

    // The pixel rows in the layout of the file, and the tags that describe exactly that layout.
    QImage rows;
    uint16_t samples = 1;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool alpha = false;
    std::vector<uint16_t> colorMap;  // red, then green, then blue entries, 1 << bits each
    if (kind == Kind::Palette) {
        const QImage flat = ImageTransforms::flattenedOnWhite(pict).convertToFormat(QImage::Format_RGB32);
        QVector<QRgb> colors;
        QHash<QRgb, int> indexOf;
        for (int y = 0; !flat.isNull() && y < flat.height() && colors.size() <= 256; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
            for (int x = 0; x < flat.width() && colors.size() <= 256; ++x) {
                const QRgb c = in[x] | 0xff000000u;
                if (!indexOf.contains(c)) {
                    indexOf.insert(c, colors.size());
                    colors.append(c);
                }
            }
        }
        if (flat.isNull()) {
            kind = Kind::Rgb;  // reported below as a lack of memory
        } else if (colors.size() > 256) {
            kind = Kind::Rgb;
        } else {
            bits = paletteBits(colors.size());
            photometric = PHOTOMETRIC_PALETTE;
            // The indices packed most significant bits first, in rows of whole bytes.
            const int rowBytes = (flat.width() * bits + 7) / 8;
            rows = QImage(rowBytes, flat.height(), QImage::Format_Grayscale8);
            if (!rows.isNull()) {
                rows.fill(0);
                for (int y = 0; y < flat.height(); ++y) {
                    const QRgb* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
                    uchar* out = rows.scanLine(y);
                    for (int x = 0; x < flat.width(); ++x) {
                        const int index = indexOf.value(in[x] | 0xff000000u);
                        const int bit = x * bits;
                        out[bit >> 3] |= static_cast<uchar>(index << (8 - bits - (bit & 7)));
                    }
                }
            }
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
        break;
    case Kind::Bilevel: {
        const QImage gray = ImageTransforms::grayscale(pict);
        if (gray.isNull()) break;
        // One bit per pixel, most significant bit first; 1 is black.
        rows = QImage(gray.size(), QImage::Format_Mono);
        if (rows.isNull()) break;
        rows.fill(0);
        for (int y = 0; y < gray.height(); ++y) {
            const uchar* in = gray.constScanLine(y);
            uchar* out = rows.scanLine(y);
            for (int x = 0; x < gray.width(); ++x)
                if (in[x] < 128) out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
        bits = 1;
        photometric = PHOTOMETRIC_MINISWHITE;
        break;
    }
    case Kind::Gray:
        rows = ImageTransforms::grayscale(pict);
        break;
    case Kind::Rgb:
        if (samplesPerPixel_ == 4 && pict.hasAlphaChannel()) {
            rows = pict.convertToFormat(QImage::Format_RGBA8888);
            samples = 4;
            alpha = true;
        } else {
            rows = ImageTransforms::flattenedOnWhite(pict).convertToFormat(QImage::Format_RGB888);
            samples = 3;
        }
        photometric = PHOTOMETRIC_RGB;
        break;
    }
    if (rows.isNull()) {
        error_ = QStringLiteral("Not enough memory for the picture");
        return false;
    }

    // (Palette rows are held as bytes: the picture gives the width in pixels.)
    const uint32_t width = static_cast<uint32_t>(kind == Kind::Palette ? pict.width() : rows.width());
    const uint32_t height = static_cast<uint32_t>(rows.height());
    const qint64 rowBytes = (static_cast<qint64>(width) * samples * bits + 7) / 8;

    // Classic TIFF offsets end at 4 GiB; a picture whose data come near that is written as BigTIFF.
    QByteArray mode("w");
    if (endian_ == 1) mode += 'b';
    if (endian_ == 2) mode += 'l';
    if (rowBytes * height > 2000000000LL) mode += '8';

    QString errors;
    TIFF* tif = openTiff(file_ ? file_->temporaryPath() : inPlacePath_, mode.constData(), &errors);
    if (!tif) {
        error_ = errors.isEmpty() ? QStringLiteral("Cannot open the temporary file") : errors;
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
    if (ok && bits == 8 && kind != Kind::Palette) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (ok && kind == Kind::Palette) {
        const size_t entries = colorMap.size() / 3;
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, colorMap.data(), colorMap.data() + entries,
                          colorMap.data() + 2 * entries);
    }
    // zlib's fastest level: a crop of tens of megapixels saves in a fraction of the time of the
    // default level, for files only a little larger.
    if (ok && compression == COMPRESSION_ADOBE_DEFLATE) ok = TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    if (ok && alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const QByteArray wantedSpace =
        kind == Kind::Rgb || kind == Kind::Palette ? QByteArray("RGB ") : QByteArray("GRAY");
    if (ok && !profile_.isEmpty() && profileColorSpace(profile_) == wantedSpace)
        ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile_.size()), profile_.constData());
    if (ok) ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    // The encoder may change the row it is given, so each row is copied first.
    std::vector<unsigned char> scratch(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; ok && y < height; ++y) {
        std::memcpy(scratch.data(), rows.constScanLine(static_cast<int>(y)), scratch.size());
        ok = TIFFWriteScanline(tif, scratch.data(), y, 0) >= 0;
    }
    if (ok) ok = TIFFFlush(tif) != 0;
    TIFFClose(tif);

    if (!ok) {
        error_ = errors.isEmpty() ? QStringLiteral("libtiff could not write the image") : errors;
        return false;
    }
    writeOk_ = true;
    return true;
}

bool TiffPicture::close()
{
    if (!inPlacePath_.isEmpty()) {
        const bool ok = writeOk_;
        if (!ok && error_.isEmpty()) error_ = QStringLiteral("No image was written");
        inPlacePath_.clear();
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
