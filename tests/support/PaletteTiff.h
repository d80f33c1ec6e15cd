#pragma once

// Palette-colour TIFF sources written with libtiff, and libtiff's own rendering of a TIFF as an
// independent reader of its colour map. Tests that include this link libtiff themselves.

#include <QFile>
#include <QImage>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace palettetiff {

// A palette-colour TIFF of width × height pixels at bits per sample (1 to 8): entry i of the
// colour map is colour(i), and pixel (x, y) has the index indexAt(x, y).
inline bool writePaletteTiff(const QString& path, int bits, int width, int height,
                             const std::function<QRgb(int)>& colour, const std::function<int(int, int)>& indexAt)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    const int entries = 1 << bits;
    std::vector<uint16_t> map(static_cast<size_t>(3 * entries));
    for (int i = 0; i < entries; ++i) {
        const QRgb c = colour(i);
        map[static_cast<size_t>(i)] = static_cast<uint16_t>(qRed(c) * 257);
        map[static_cast<size_t>(entries + i)] = static_cast<uint16_t>(qGreen(c) * 257);
        map[static_cast<size_t>(2 * entries + i)] = static_cast<uint16_t>(qBlue(c) * 257);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
        std::vector<unsigned char> row(static_cast<size_t>((width * bits + 7) / 8), 0);
        for (int x = 0; x < width; ++x) {
            const int index = indexAt(x, y);
            const int bit = x * bits;
            row[static_cast<size_t>(bit >> 3)] |= static_cast<unsigned char>(index << (8 - bits - (bit & 7)));
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// The picture as libtiff itself renders it, colour map included.
inline QImage renderedByLibtiff(const QString& path)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return QImage();
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    QImage out;
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        out = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = raster[y * width + x];
                out.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
            }
    }
    TIFFClose(tif);
    return out;
}

} // namespace palettetiff
