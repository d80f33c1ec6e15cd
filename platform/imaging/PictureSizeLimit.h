#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform {

// The largest picture the readers decode, asked before any pixels are allocated. A file can declare
// a size far beyond its own bytes (a few hundred bytes of JPEG for 20000 × 20000 pixels, TIFF strips
// that all point at one row), so the declared size alone decides.
//
// A picture is refused when it has more than kMaxPixels pixels, or when its decoded size would not
// fit the memory the system has available now (MemAvailable of /proc/meminfo) with headroom: the
// readers hold the 32-bit picture and, for a moment, one working copy of it (a conversion or a
// rotation), so 8 bytes per pixel are asked, plus kHeadroomBytes for everything else.
class PictureSizeLimit {
public:
    // 16384 × 16384 = 268 megapixels: 1 GiB as the 32-bit picture the application holds, which
    // leaves room for a working copy within the 2 GiB a single framework picture may take, and over
    // twice the 100-megapixel pictures the application is measured with.
    static constexpr qint64 kMaxPixels = 16384LL * 16384LL;
    static constexpr qint64 kBytesPerPixel = 8;
    static constexpr qint64 kHeadroomBytes = 256LL << 20;

    // True when a picture of width × height pixels may be decoded now.
    static bool allows(qint64 width, qint64 height);
    // The same rule for a given amount of available memory in bytes (negative: unknown, so that only
    // the fixed ceiling applies).
    static bool allows(qint64 width, qint64 height, qint64 availableBytes);
    // The most pixels a picture may have now.
    static qint64 maxPixels();

    // MemAvailable in bytes, or -1 when the system does not say.
    static qint64 availableMemory();
    // MemAvailable in bytes from the text of /proc/meminfo, or -1 when it has none.
    static qint64 parseMemAvailable(const QByteArray& meminfo);

    // Test seam: a fixed amount of available memory in bytes; a negative value restores the real one.
    static void setAvailableMemoryOverride(qint64 bytes);
};

} // namespace platform
