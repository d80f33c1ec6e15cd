#pragma once

// PNG files of the layouts and chunks that other programs write, written with libpng at its
// defaults (zlib's default level, adaptive filters), for the benchmarks.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

struct PngLayout {
    enum class Samples { Rgb8, Rgba8, Rgb16, Grey8, Palette8 } samples = Samples::Rgb8;
    bool interlaced = false;   // Adam7
    bool resolution = false;   // pHYs of 300 dpi (11811 pixels a metre)
    bool srgb = false;         // sRGB (perceptual) and the gAMA of sRGB beside it
    bool imageMagick = false;  // gAMA, cHRM, bKGD and tIME before the pixels, three dates as tEXt after
    bool text = false;         // a tEXt naming the program, before the pixels
};

// The prepared pixels and chunks of one file, and libpng's part of writing them (kept apart from
// anything with a destructor: libpng's errors leave through longjmp).
struct Encoding {
    int width, height, depth, colourType;
    const PngLayout* layout;
    const std::vector<png_color>* palette;
    std::vector<png_bytep>* rows;
    QByteArray* keys;
    QByteArray* values;
};

inline bool encode(png_structp png, png_infop info, FILE* file, const Encoding& e)
{
    png_text texts[3] = {};
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(e.width), png_uint_32(e.height), e.depth, e.colourType,
                 e.layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!e.palette->empty()) png_set_PLTE(png, info, e.palette->data(), static_cast<int>(e.palette->size()));
    if (e.layout->srgb) {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_gAMA_fixed(png, info, 45455);
    }
    if (e.layout->imageMagick) {
        png_set_gAMA_fixed(png, info, 45455);
        png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
        png_color_16 background{};
        background.red = background.green = background.blue = background.gray = 255;
        background.index = 0;
        png_set_bKGD(png, info, &background);
        png_time time{2024, 5, 17, 13, 45, 9};
        png_set_tIME(png, info, &time);
    }
    if (e.layout->resolution) png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    if (e.layout->text) {
        texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[0].key = e.keys[3].data();
        texts[0].text = e.values[3].data();
        png_set_text(png, info, texts, 1);
    }
    png_write_info(png, info);
    if (e.layout->interlaced) png_set_interlace_handling(png);
    png_write_image(png, e.rows->data());
    png_infop after = nullptr;
    if (e.layout->imageMagick) {
        after = png_create_info_struct(png);
        for (int i = 0; i < 3; ++i) {
            texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
            texts[i].key = e.keys[i].data();
            texts[i].text = e.values[i].data();
        }
        png_set_text(png, after, texts, 3);
    }
    png_write_end(png, after);
    if (after) png_destroy_info_struct(png, &after);
    return true;
}

// Writes picture (Format_RGB32 or Format_ARGB32) to path in layout. A 16-bit file takes each
// sample's eight bits as its high byte and grain as its low byte (as a raw conversion gives); a
// palette file takes Qt's 256-colour reduction of the picture, dithered; a grey one Qt's grey.
inline bool writePngLayout(const QString& path, const QImage& picture, const PngLayout& layout)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // Everything with a destructor lives outside the jump.
    QImage source;
    std::vector<png_color> palette;
    std::vector<png_byte> rows;
    std::vector<png_bytep> rowPointers;
    const QByteArray date("2024-05-17T13:45:09+00:00");
    QByteArray keys[4] = {"date:create", "date:modify", "date:timestamp", "Software"};
    QByteArray values[4] = {date, date, date, "Pikselora bench"};
    const int width = picture.width(), height = picture.height();
    using Samples = PngLayout::Samples;
    const Samples samples = layout.samples;
    const int colourType = samples == Samples::Rgba8 ? PNG_COLOR_TYPE_RGB_ALPHA
                           : samples == Samples::Grey8 ? PNG_COLOR_TYPE_GRAY
                           : samples == Samples::Palette8 ? PNG_COLOR_TYPE_PALETTE
                                                          : PNG_COLOR_TYPE_RGB;
    const int depth = samples == Samples::Rgb16 ? 16 : 8;
    const int channels = samples == Samples::Rgba8 ? 4 : samples == Samples::Grey8 || samples == Samples::Palette8 ? 1 : 3;
    switch (samples) {
    case Samples::Rgb8:
    case Samples::Rgb16: source = picture.convertToFormat(QImage::Format_RGB888); break;
    case Samples::Rgba8: source = picture.convertToFormat(QImage::Format_RGBA8888); break;
    case Samples::Grey8: source = picture.convertToFormat(QImage::Format_Grayscale8); break;
    case Samples::Palette8:
        source = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
        for (const QRgb c : source.colorTable())
            palette.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        break;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * (depth / 8);
    rows.resize(rowBytes * height);
    std::uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        const uchar* in = source.constScanLine(y);
        png_byte* out = rows.data() + rowBytes * y;
        if (depth == 16) {
            for (int i = 0; i < width * 3; ++i) {
                grain = grain * 1664525u + 1013904223u;
                out[2 * i] = in[i];
                out[2 * i + 1] = png_byte(grain >> 24);
            }
        } else {
            std::memcpy(out, in, rowBytes);
        }
        rowPointers.push_back(out);
    }

    Encoding encoding{width, height, depth, colourType, &layout, &palette, &rowPointers, keys, values};
    const bool encoded = encode(png, info, file, encoding);
    png_destroy_write_struct(&png, &info);
    return (std::fclose(file) == 0) && encoded;
}

} // namespace bench
