/*
 * Walks the resource blocks from the start of the run. Each block's signature is checked, its
 * padded name and size are stepped over, and the data of the first block with the matching id is
 * returned; any damage ends the walk with an empty result.
 */
#include "platform/imaging/PhotoshopResources.h"

namespace platform {

QByteArray PhotoshopResources::find(const QByteArray& resources, int id)
{
    const auto* b = reinterpret_cast<const unsigned char*>(resources.constData());
    const qint64 n = resources.size();
    qint64 at = 0;
    // 12 bytes is the smallest block: a 4-byte signature, a 2-byte id, an empty name padded to 2
    // bytes, and a 4-byte size.
    while (n - at >= 12) {
        const QByteArray signature = resources.mid(static_cast<int>(at), 4);
        // Photoshop's own and the few other signatures older writers used.
        if (signature != "8BIM" && signature != "MeSa" && signature != "AgHg" && signature != "PHUT"
            && signature != "DCSR")
            return QByteArray();
        const int resource = (b[at + 4] << 8) | b[at + 5];
        const qint64 nameLength = b[at + 6];
        // The name's length byte and its characters, padded to an even count.
        qint64 sizeAt = at + 6 + ((1 + nameLength + 1) & ~qint64(1));
        if (n - sizeAt < 4) return QByteArray();
        const quint32 size = (quint32(b[sizeAt]) << 24) | (quint32(b[sizeAt + 1]) << 16) | (quint32(b[sizeAt + 2]) << 8)
                             | b[sizeAt + 3];
        const qint64 dataAt = sizeAt + 4;
        if (qint64(size) > n - dataAt) return QByteArray();
        if (resource == id) return resources.mid(static_cast<int>(dataAt), static_cast<int>(size));
        // The data is padded to even: a size of 5 steps 6 bytes.
        at = dataAt + ((qint64(size) + 1) & ~qint64(1));
    }
    return QByteArray();
}

} // namespace platform
