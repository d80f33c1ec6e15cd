#pragma once

// Independent readers for the files the program writes: libtiff for TIFF tags, libjpeg for the
// JFIF density, exiv2 for Exif values, and a hash of the whole file. Tests that include this link
// those libraries themselves.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>

namespace readback {

struct TiffFacts {
    bool opened = false;
    int samples = 0;
    int bits = 0;
    int photometric = -1;
    float xResolution = 0;
    float yResolution = 0;
    int width = 0;
    int height = 0;
    QByteArray profile;
};

inline TiffFacts readTiff(const QString& path)
{
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TiffFacts f;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return f;
    f.opened = true;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    float fl = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &u16)) f.samples = u16;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &u16)) f.bits = u16;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &u16)) f.photometric = u16;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &fl)) f.xResolution = fl;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &fl)) f.yResolution = fl;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &u32)) f.width = static_cast<int>(u32);
    if (TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &u32)) f.height = static_cast<int>(u32);
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && data)
        f.profile = QByteArray(static_cast<const char*>(data), static_cast<int>(count));
    TIFFClose(tif);
    return f;
}

struct JfifDensity {
    bool read = false;
    bool jfif = false;
    int unit = -1;
    int x = 0;
    int y = 0;
};

inline JfifDensity readJfifDensity(const QString& path)
{
    JfifDensity d;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        d.read = true;
        d.jfif = cinfo.saw_JFIF_marker;
        d.unit = cinfo.density_unit;
        d.x = cinfo.X_density;
        d.y = cinfo.Y_density;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return d;
}

// The value of one Exif key, or an empty string when the file has none.
inline QString exifValue(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return QString();
    return QString::fromStdString(it->toString());
}

// SHA-256 of the whole file, or an empty array when it cannot be read.
inline QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace readback
