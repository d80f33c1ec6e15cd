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

} // namespace bench
