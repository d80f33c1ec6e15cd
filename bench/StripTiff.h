#pragma once

// Large TIFF sources for the benchmark programs, written without holding the whole picture.
#include <QFile>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

// An uncompressed 8-bit RGB TIFF at 300 pixels per inch, written strip by strip, as a scanner
// writes one. fillRow(y, rgb) writes the width × 3 bytes of row y; rows come from the top down.
inline bool writeStripTiff(const QString& path, int width, int height,
                           const std::function<void(int y, unsigned char* rgb)>& fillRow)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!tif) return false;
    const int rowsPerStrip = 64;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
    std::vector<unsigned char> strip(static_cast<std::size_t>(width) * 3 * rowsPerStrip);
    bool ok = true;
    for (int top = 0, index = 0; top < height && ok; top += rowsPerStrip, ++index) {
        const int rows = std::min(rowsPerStrip, height - top);
        for (int r = 0; r < rows; ++r) fillRow(top + r, strip.data() + static_cast<std::size_t>(r) * width * 3);
        ok = TIFFWriteEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(rows) * width * 3) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// A 16-bit RGB TIFF with each sample kind in a plane of its own (planar configuration 2), Deflate
// compressed, as a scanner or a raw converter writes one; no TIFF reader of the framework reads it
// right, so the program decodes it with GraphicsMagick. fillRow(y, plane, samples) writes the
// width samples of plane (0 red, 1 green, 2 blue) in row y.
inline bool writePlanarTiff16(const QString& path, int width, int height,
                              const std::function<void(int y, int plane, uint16_t* samples)>& fillRow)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!tif) return false;
    const int rowsPerStrip = 16;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_SEPARATE));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
    std::vector<uint16_t> strip(static_cast<std::size_t>(width) * rowsPerStrip);
    const int stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    bool ok = true;
    for (int plane = 0; plane < 3 && ok; ++plane) {
        for (int top = 0, index = 0; top < height && ok; top += rowsPerStrip, ++index) {
            const int rows = std::min(rowsPerStrip, height - top);
            for (int r = 0; r < rows; ++r) fillRow(top + r, plane, strip.data() + static_cast<std::size_t>(r) * width);
            ok = TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(plane * stripsPerPlane + index), strip.data(),
                                       static_cast<tmsize_t>(rows) * width * 2) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

} // namespace bench
