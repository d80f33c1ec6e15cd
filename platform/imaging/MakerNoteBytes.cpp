#include "platform/imaging/MakerNoteBytes.h"

#include <QtEndian>

namespace platform {

namespace {

// Reads numbers of one byte order from a byte array; out of range reads as 0 and sets failed.
struct Reader {
    const QByteArray& bytes;
    bool little;
    mutable bool failed = false;

    bool has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at; }
    quint32 u16(qint64 at) const
    {
        if (!has(at, 2)) return failed = true, 0;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    }
    quint32 u32(qint64 at) const
    {
        if (!has(at, 4)) return failed = true, 0;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
};

int typeSize(quint32 type)
{
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type >= 1 && type <= 13 ? sizes[type] : 0;
}

constexpr quint32 kMaxEntries = 1000;

// A directory at `at` of a note: a plausible count, entries of known types, all within the note.
bool isDirectory(const Reader& r, qint64 at)
{
    const quint32 count = r.u16(at);
    if (r.failed || count < 2 || count > kMaxEntries || !r.has(at + 2, 12LL * count)) return false;
    for (quint32 i = 0; i < count; ++i) {
        if (typeSize(r.u16(at + 2 + 12 * i + 2)) == 0) return false;
    }
    return !r.failed;
}

// Every value of the directory at `at` that stands elsewhere lies within [0, end) counted from
// base; with base < 0, true only when no value stands elsewhere and none is a 32-bit number.
bool valuesStayInside(const Reader& r, qint64 at, qint64 base)
{
    const quint32 count = r.u16(at);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = at + 2 + 12 * i;
        const quint32 type = r.u16(entry + 2);
        const quint64 bytes = quint64(r.u32(entry + 4)) * typeSize(type);
        if (base < 0) {
            if (bytes > 4 || type == 4 || type == 9 || type == 13) return false;
            continue;
        }
        if (bytes <= 4) continue;
        const qint64 offset = r.u32(entry + 8);
        if (!r.has(base + offset, static_cast<qint64>(bytes))) return false;
    }
    return !r.failed;
}

// The directory of a note without a header of its own: where it starts and its byte order.
bool findDirectory(const QByteArray& note, qint64* at, bool* little)
{
    for (const qint64 candidate : {0, 6, 8, 10, 12, 14, 16, 18}) {
        for (const bool order : {true, false}) {
            if (!isDirectory(Reader{note, order}, candidate)) continue;
            *at = candidate;
            *little = order;
            return true;
        }
    }
    return false;
}

// The note's field in a block: where its bytes start and how many there are.
bool noteField(const QByteArray& exifBlock, qint64* at, qint64* size);

} // namespace

QByteArray MakerNoteBytes::in(const QByteArray& exifBlock)
{
    qint64 at = 0;
    qint64 size = 0;
    if (!noteField(exifBlock, &at, &size)) return QByteArray();
    return exifBlock.mid(static_cast<int>(at), static_cast<int>(size));
}

qint64 MakerNoteBytes::offsetIn(const QByteArray& exifBlock)
{
    qint64 at = 0;
    qint64 size = 0;
    return noteField(exifBlock, &at, &size) ? at : -1;
}

bool MakerNoteBytes::canMove(const QByteArray& exifBlock)
{
    qint64 noteAt = 0;
    qint64 noteSize = 0;
    if (!noteField(exifBlock, &noteAt, &noteSize)) return false;
    const QByteArray note = exifBlock.mid(static_cast<int>(noteAt), static_cast<int>(noteSize));
    qint64 directory = 0;
    bool little = true;
    if (layoutOf(note) != Layout::Offsets || !findDirectory(note, &directory, &little)) return false;
    const Reader r{note, little};
    const quint32 count = r.u16(directory);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        const quint32 type = r.u16(entry + 2);
        const quint64 bytes = quint64(r.u32(entry + 4)) * typeSize(type);
        const qint64 value = r.u32(entry + 8);
        if (bytes > 4) {
            if (value < noteAt || value - noteAt > noteSize - static_cast<qint64>(bytes)) return false;
        } else if ((type == 4 || type == 9 || type == 13) && bytes == 4 && value >= 8 && value < exifBlock.size()) {
            return false;
        }
    }
    return !r.failed;
}

bool MakerNoteBytes::moveOffsets(QByteArray& writtenBlock, qint64 sourceOffset)
{
    qint64 noteAt = 0;
    qint64 noteSize = 0;
    if (!noteField(writtenBlock, &noteAt, &noteSize)) return false;
    const QByteArray note = writtenBlock.mid(static_cast<int>(noteAt), static_cast<int>(noteSize));
    qint64 directory = 0;
    bool little = true;
    if (!findDirectory(note, &directory, &little)) return false;
    const Reader r{note, little};
    const quint32 count = r.u16(directory);
    QByteArray moved = note;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        const quint64 bytes = quint64(r.u32(entry + 4)) * typeSize(r.u16(entry + 2));
        if (bytes <= 4) continue;
        const qint64 value = qint64(r.u32(entry + 8)) - sourceOffset + noteAt;
        if (value < noteAt || value - noteAt > noteSize - static_cast<qint64>(bytes) || value > 0xffffffffLL) return false;
        auto* p = reinterpret_cast<uchar*>(moved.data() + entry + 8);
        if (little) qToLittleEndian<quint32>(static_cast<quint32>(value), p);
        else qToBigEndian<quint32>(static_cast<quint32>(value), p);
    }
    if (r.failed) return false;
    writtenBlock.replace(static_cast<int>(noteAt), static_cast<int>(noteSize), moved);
    return true;
}

namespace {

bool noteField(const QByteArray& exifBlock, qint64* noteAt, qint64* noteSize)
{
    if (exifBlock.size() < 8) return false;
    const bool little = exifBlock.startsWith("II");
    if (!little && !exifBlock.startsWith("MM")) return false;
    const Reader r{exifBlock, little};
    // The field `tag` of the directory at `at`: its type, count and where its value stands.
    const auto field = [&r](qint64 at, quint32 tag, quint32* type, quint32* count, qint64* value) {
        const quint32 entries = r.u16(at);
        if (r.failed || entries > kMaxEntries) return false;
        for (quint32 i = 0; i < entries; ++i) {
            const qint64 entry = at + 2 + 12 * i;
            if (r.u16(entry) != tag) continue;
            *type = r.u16(entry + 2);
            *count = r.u32(entry + 4);
            const quint64 bytes = quint64(*count) * typeSize(*type);
            *value = bytes <= 4 ? entry + 8 : r.u32(entry + 8);
            return !r.failed;
        }
        return false;
    };
    quint32 type = 0;
    quint32 count = 0;
    qint64 exifDirectory = 0;
    if (!field(r.u32(4), 0x8769, &type, &count, &exifDirectory) || (type != 4 && type != 13) || count != 1) return false;
    exifDirectory = r.u32(exifDirectory);
    qint64 note = 0;
    if (!field(exifDirectory, 0x927c, &type, &count, &note) || (type != 7 && type != 1) || !r.has(note, count)) return false;
    *noteAt = note;
    *noteSize = count;
    return !r.failed;
}

} // namespace

MakerNoteBytes::Layout MakerNoteBytes::layoutOf(const QByteArray& note)
{
    // A TIFF header of the note's own, after a maker's name ("Nikon\0" and its version).
    for (qint64 at = 0; at <= 16 && at + 8 <= note.size(); ++at) {
        const QByteArray magic = note.mid(static_cast<int>(at), 4);
        const bool little = magic == QByteArray("II*\0", 4);
        if (!little && magic != QByteArray("MM\0*", 4)) continue;
        const Reader r{note, little};
        const qint64 directory = at + r.u32(at + 4);
        if (isDirectory(r, directory) && valuesStayInside(r, directory, at)) return Layout::OwnHeader;
        return Layout::Offsets;
    }
    // A directory at the start or after a maker's name, in either byte order.
    qint64 at = 0;
    bool little = true;
    if (!findDirectory(note, &at, &little)) return Layout::NoDirectory;
    return valuesStayInside(Reader{note, little}, at, -1) ? Layout::InlineDirectory : Layout::Offsets;
}

} // namespace platform
