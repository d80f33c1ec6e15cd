#pragma once

#include "platform/base/SafeFileWriter.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// Encodes a 32-bit picture (Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied) as the PNG
// Qt's writer makes of it, with the chunks it writes: IHDR (8-bit RGB, or RGBA for a format with
// alpha, not interlaced), the given extra chunks after it, oFFs for an offset, pHYs for a
// resolution, the pixels and IEND. The rows are filtered as libpng chooses (the filter whose
// bytes sum smallest, taken as signed) and compressed at zlib's default level with the strategy for
// filtered rows, as Qt's writer has libpng do, but on several cores (ParallelDeflate): one zlib
// stream in IDAT chunks of 8 KB.
class PngRowEncoder {
public:
    // Writes the whole file to out. withResolution false leaves pHYs out. blockBytes and threads
    // pass on to ParallelDeflate (0: its defaults). False, with error saying why, on a failure.
    static bool write(const QImage& picture, SafeFileWriter& out, bool withResolution,
                      const QByteArray& chunksAfterHeader, QString* error, std::size_t blockBytes = 0, int threads = 0);
};

} // namespace platform
