/*
 * write opens the file, sets the tags its Layout asks for, and builds each row with the fillRow
 * lambda from sampleAt. It then hands the rows to libtiff either as scanlines, one plane after
 * another, or copied into zeroed square tiles. sampleAt depends only on the layout, position and
 * sample index, so a test can recompute any expected sample.
 */
#pragma once

// TIFF sources of a chosen layout written with libtiff, with samples that vary from pixel to pixel
// and sample to sample, for tests of the decoders. Tests that include this link libtiff themselves.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace sampletiff {

struct Layout {
    int width = 0;
    int height = 0;
    int photometric = PHOTOMETRIC_RGB;
    int samples = 3;
    int bits = 8;
    int extraSample = -1;               // EXTRASAMPLE_* of the last sample; -1 writes no tag
    int compression = COMPRESSION_NONE;
    int rowsPerStrip = 8;               // strips of this many rows, unless tileSide > 0
    int tileSide = 0;                   // square tiles of this side
    int orientation = 0;                // 0 writes no tag
    int planar = PLANARCONFIG_CONTIG;
    float xResolution = 0;              // 0 writes no resolution
    float yResolution = 0;
    int resolutionUnit = RESUNIT_INCH;
    QByteArray iccProfile;              // empty writes none
};

// Sample c of stored pixel (x, y), at most max: a pattern with detail at every scale, whose
// alpha sample (the last when the layout has an extra sample) runs through 0 and 255.
inline uint32_t sampleAt(const Layout& layout, int x, int y, int c, uint32_t max)
{
    // For example, x=1, y=2, c=0 gives (37+22) ^ 2 = 59 ^ 2 = 57.
    uint32_t v = static_cast<uint32_t>((x * 37 + y * 11 + c * 71) ^ (x * y + c * 5));
    if (layout.extraSample >= 0 && c == layout.samples - 1) {
        const uint32_t steps[] = {0, 255, 128, 255, 30, 255, 200};
        // The alpha steps repeat every 3 pixels across and every 2 rows down: x=4, y=3 gives
        // (1+1)%7 = 2, so 128.
        v = steps[(x / 3 + y / 2) % 7];
        // For 16 bits, 255*257 = 65535, so the transparent and opaque ends stay exact.
        return max == 255 ? v : v * 257;
    }
    // Multiplying by 263 spreads the pattern over 16 bits: v=57 gives 14991, while 8 bits keep 57.
    return max == 255 ? (v & 0xff) : ((v * 263) & 0xffff);
}

inline bool write(const QString& path, const Layout& layout)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(layout.samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(layout.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(layout.planar));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(layout.compression));
    if (layout.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (layout.extraSample >= 0) {
        const uint16_t extra = static_cast<uint16_t>(layout.extraSample);
        // Only one extra sample is declared, and sampleAt treats the last sample as that one.
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(layout.orientation));
    if (layout.xResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, layout.xResolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, layout.yResolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(layout.resolutionUnit));
    }
    if (!layout.iccProfile.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(layout.iccProfile.size()), layout.iccProfile.constData());
    if (layout.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);

    // This is the largest value a sample can hold: 1 at 1 bit, 15 at 4 bits, 255 at 8 bits.
    const uint32_t max = layout.bits == 16 ? 65535 : (1u << layout.bits) - 1;
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    // With separate planes, a row holds one sample per pixel and is written once per plane. For
    // 8-bit RGB of width 10, rowBytes is 30 contiguous, or 10 per plane.
    const int perRow = separate ? 1 : layout.samples;
    const int planes = separate ? layout.samples : 1;
    const int rowBytes = (layout.width * perRow * layout.bits + 7) / 8;
    // One row of samples as stored: 8 and 16 bits as they are, fewer bits packed from the top.
    auto fillRow = [&](int y, int plane, unsigned char* out) {
        // The row is zeroed first, because packed samples are OR'd into their byte.
        for (int i = 0; i < rowBytes; ++i) out[i] = 0;
        for (int x = 0; x < layout.width; ++x) {
            for (int s = 0; s < perRow; ++s) {
                const int c = separate ? plane : s;
                // Below 8 bits, the 8-bit pattern is asked for and & max keeps its low bits.
                const uint32_t v = sampleAt(layout, x, y, c, max == 255 || max == 65535 ? max : 255) & max;
                const int index = x * perRow + s;
                if (layout.bits == 16) {
                    reinterpret_cast<uint16_t*>(out)[index] = static_cast<uint16_t>(v);
                } else if (layout.bits == 8) {
                    out[index] = static_cast<unsigned char>(v);
                } else {
                    const int bit = index * layout.bits;
                    // Samples are packed from the high bits. With 4 bits, index 3 starts at bit
                    // 12, which lands in byte 1 with a shift of 8-4-4 = 0, into the low nibble.
                    out[bit >> 3] |= static_cast<unsigned char>(v << (8 - layout.bits - (bit & 7)));
                }
            }
        }
    };

    bool ok = true;
    if (layout.tileSide > 0) {
        const int side = layout.tileSide;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(side));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(side));
        // This is the number of bytes per pixel within one plane: 3 for contiguous 8-bit RGB, 2
        // for one 16-bit plane.
        const int pixelBytes = perRow * layout.bits / 8;
        std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
        std::vector<unsigned char> tile(static_cast<size_t>(side) * side * pixelBytes);
        for (int plane = 0; plane < planes && ok; ++plane) {
            for (int ty = 0; ty < layout.height && ok; ty += side) {
                for (int tx = 0; tx < layout.width && ok; tx += side) {
                    // Tiles that overhang the right or bottom edge keep zeros there, because the
                    // copy stops at the picture's edge.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int r = 0; r < side && ty + r < layout.height; ++r) {
                        fillRow(ty + r, plane, row.data());
                        for (int x = 0; x < side && tx + x < layout.width; ++x) {
                            for (int b = 0; b < pixelBytes; ++b)
                                tile[static_cast<size_t>((r * side + x) * pixelBytes + b)] =
                                    row[static_cast<size_t>((tx + x) * pixelBytes + b)];
                        }
                    }
                    // A tile is addressed by its top-left pixel and its plane. A failed write
                    // stops every loop.
                    ok = TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0,
                                       static_cast<uint16_t>(plane)) >= 0;
                }
            }
        }
    } else {
        // Scanlines are written in order, with every row of one plane written before the next
        // plane.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(layout.rowsPerStrip));
        std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
        for (int plane = 0; plane < planes && ok; ++plane) {
            for (int y = 0; y < layout.height && ok; ++y) {
                fillRow(y, plane, row.data());
                ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)) >= 0;
            }
        }
    }
    TIFFClose(tif);
    return ok;
}

} // namespace sampletiff
