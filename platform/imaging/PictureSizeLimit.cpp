#include "platform/imaging/PictureSizeLimit.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
std::atomic<qint64>& memoryOverride()
{
    static std::atomic<qint64> bytes{-1};
    return bytes;
}
} // namespace

bool PictureSizeLimit::allows(qint64 width, qint64 height)
{
    return allows(width, height, availableMemory());
}

bool PictureSizeLimit::allows(qint64 width, qint64 height, qint64 availableBytes)
{
    if (width <= 0 || height <= 0) return false;
    // Each side fits in 31 bits, so the product cannot overflow.
    if (width > 0x7fffffff || height > 0x7fffffff) return false;
    const qint64 pixels = width * height;
    if (pixels > kMaxPixels) return false;
    if (availableBytes < 0) return true;
    return pixels * kBytesPerPixel + kHeadroomBytes <= availableBytes;
}

qint64 PictureSizeLimit::maxPixels()
{
    const qint64 available = availableMemory();
    if (available < 0) return kMaxPixels;
    return std::clamp<qint64>((available - kHeadroomBytes) / kBytesPerPixel, 0, kMaxPixels);
}

qint64 PictureSizeLimit::availableMemory()
{
    const qint64 fixed = memoryOverride().load();
    if (fixed >= 0) return fixed;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // /proc files report no size; one read gives the whole (short) text.
    return parseMemAvailable(file.read(16384));
}

qint64 PictureSizeLimit::parseMemAvailable(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:")) continue;
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0) return -1;
        const QByteArray unit = parts.value(1).toLower();
        if (unit == "kb") return value * 1024;
        if (unit.isEmpty()) return value;
        return -1;
    }
    return -1;
}

void PictureSizeLimit::setAvailableMemoryOverride(qint64 bytes)
{
    memoryOverride().store(bytes);
}

} // namespace platform
