#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Compresses the strips of one TIFF image with deflate (the zlib format) on the calling thread and
// jobs of the worker pool, and hands the compressed strips over in order, on the calling thread,
// for the file to take them as they are (TIFFWriteRawStrip). Only a few strips are in memory at a time, raw or compressed.
//
// The bytes are those libtiff's own deflate codec writes when it is given the image row by row:
// the horizontal predictor (when asked for) on each row, then a strip of one row compressed with
// libdeflate and a longer strip with zlib, both at the given level. A file so written is the file
// that libtiff (built with libdeflate) writes from the same rows and tags, byte for byte.
class StripCompressor {
public:
    struct Layout {
        std::uint32_t height = 0;        // rows of the image
        std::uint32_t rowsPerStrip = 1;  // the last strip may have fewer
        std::size_t rowBytes = 0;        // bytes of one row in the file's layout
        // Bytes from a sample to the same sample of the pixel before it: the horizontal predictor
        // of 8-bit samples (samples per pixel); 0 for no predictor.
        int predictorStride = 0;
        int level = 1;                   // zlib compression level, 1..9
    };

    // Fills count rows of the image in the file's layout from row first on into rows, rowBytes
    // apart. Called from several threads at once, for different rows; false when the rows cannot
    // be made (out of memory), which ends the compression.
    using FillRows = std::function<bool(std::uint32_t first, std::uint32_t count, unsigned char* rows)>;
    // Takes the compressed bytes of strip number strip. Called on the thread that called run(),
    // strips in order from 0; false ends the compression.
    using TakeStrip = std::function<bool(std::uint32_t strip, const unsigned char* bytes, std::size_t size)>;

    // Compresses every strip of layout on up to threads threads at once, the calling thread among
    // them (0: as many as the machine runs at once, up to 8; 1: all on the calling thread). True when every strip was made and
    // taken; else false, with error saying what failed when it was neither fill nor take.
    static bool run(const Layout& layout, int threads, const FillRows& fill, const TakeStrip& take, QString* error);
};

} // namespace platform
