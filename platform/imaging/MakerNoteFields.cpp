/*
 * Finds, removes and compares the maker-note entries in exiv2's Exif data. Small helpers sort each
 * datum into one of several kinds: a field of a maker group, any part of the note (raw bytes
 * included), or a single 32-bit number that is either an unfollowed offset or a data offset. The
 * public methods erase or test entries by these kinds. The checks compare a source's fields with
 * those read back from a written block: first type, count and size, then bytes in one fixed byte
 * order, and for data offsets up to 64 bytes at the positions the two offsets lead to.
 */
#include "platform/imaging/MakerNoteFields.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>

namespace platform {

namespace {

// A maker note's own groups; "MakerNote" only holds exiv2's notes of where the maker note was.
bool isFieldGroup(const std::string& group)
{
    // isMakerGroup alone would also accept "MakerNote", so that group is excluded here to keep
    // exiv2's location notes out of field checks and field erasure.
    return group != "MakerNote" && Exiv2::ExifTags::isMakerGroup(group);
}

bool isNotePart(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    // Unlike isFieldGroup, this also takes the "MakerNote" group and the note's raw-bytes tag in
    // the Photo group, so erase removes the note in whichever form it was read.
    return Exiv2::ExifTags::isMakerGroup(group) || (group == "Photo" && datum.tag() == 0x927c);
}

// A single 32-bit number: in a maker note, often an offset to data elsewhere in the file.
bool isSingleLong(const Exiv2::Exifdatum& datum)
{
    const Exiv2::TypeId type = datum.typeId();
    // The count must be exactly 1: an array of longs is data, not a single position.
    return datum.count() == 1 && (type == Exiv2::unsignedLong || type == Exiv2::signedLong || type == Exiv2::tiffIfd);
}

bool isUnfollowedOffset(const Exiv2::Exifdatum& datum)
{
    if (!isSingleLong(datum)) return false;
    // The directory type alone is enough; other longs qualify only by their name.
    if (datum.typeId() == Exiv2::tiffIfd) return true;
    const std::string name = datum.tagName();
    // A name that begins "0x" is one exiv2 has no name for; the size check keeps the "IFD" suffix
    // test off names shorter than three characters.
    const bool unnamed = name.compare(0, 2, "0x") == 0;
    const bool directory = name.size() >= 3 && name.compare(name.size() - 3, 3, "IFD") == 0;
    return unnamed || directory;
}

// A field that names where data lies ("PreviewImageStart", "ThumbnailOffset").
bool isDataOffset(const Exiv2::Exifdatum& datum)
{
    if (!isSingleLong(datum)) return false;
    const std::string name = datum.tagName();
    // The words may appear anywhere in the name, so both "PreviewImageStart" and "ThumbnailOffset"
    // qualify, but only as single longs.
    return name.find("Offset") != std::string::npos || name.find("Start") != std::string::npos;
}

std::string bytesOf(const Exiv2::Exifdatum& datum)
{
    std::string bytes(datum.size(), '\0');
    // Copying little-endian for every datum lets two data read from blocks of opposite byte order
    // compare equal byte for byte; a zero-size datum gives an empty string.
    if (!bytes.empty()) datum.copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), Exiv2::littleEndian);
    return bytes;
}

bool sameShape(const Exiv2::Exifdatum& a, const Exiv2::Exifdatum& b)
{
    return a.typeId() == b.typeId() && a.count() == b.count() && a.size() == b.size();
}

// The name a length field of an offset field has: "PreviewImageStart" -> "PreviewImageLength".
std::string lengthNameOf(std::string offsetName)
{
    for (const char* part : {"Start", "Offset"}) {
        const std::size_t at = offsetName.rfind(part);
        // "Start" is tried before "Offset", and the last occurrence is replaced: "ThumbnailOffset"
        // becomes "ThumbnailLength". An empty result means no length key is added.
        if (at != std::string::npos) return offsetName.replace(at, std::string(part).size(), "Length");
    }
    return std::string();
}

} // namespace

bool MakerNoteFields::hasFields(const Exiv2::ExifData& exif)
{
    return std::any_of(exif.begin(), exif.end(), [](const Exiv2::Exifdatum& d) { return isFieldGroup(d.groupName()); });
}

bool MakerNoteFields::hasNote(const Exiv2::ExifData& exif)
{
    return std::any_of(exif.begin(), exif.end(), [](const Exiv2::Exifdatum& d) { return isNotePart(d); });
}

void MakerNoteFields::erase(Exiv2::ExifData& exif)
{
    // erase returns the entry after the one removed, so the iterator advances only when nothing is
    // erased and every entry is visited once.
    for (auto it = exif.begin(); it != exif.end();) it = isNotePart(*it) ? exif.erase(it) : std::next(it);
}

void MakerNoteFields::replaceWithBytes(Exiv2::ExifData& exif, const QByteArray& note)
{
    // Erasing first leaves no fields beside the bytes, so the written note is exactly the bytes
    // given.
    erase(exif);
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(reinterpret_cast<const Exiv2::byte*>(note.constData()), static_cast<long>(note.size()));
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
}

void MakerNoteFields::eraseUnfollowedOffsets(Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();)
        it = isFieldGroup(it->groupName()) && isUnfollowedOffset(*it) ? exif.erase(it) : std::next(it);
}

void MakerNoteFields::eraseFields(Exiv2::ExifData& exif, const std::set<std::string>& keys)
{
    // gone starts with every key named, including ones absent from exif; the loop only adds the
    // matching length keys.
    std::set<std::string> gone = keys;
    for (const std::string& key : keys) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end() || !isDataOffset(*it)) continue;
        const std::string length = lengthNameOf(it->tagName());
        // The length key keeps the offset's group: "Exif.<group>.PreviewImageStart" adds
        // "Exif.<group>.PreviewImageLength".
        if (!length.empty()) gone.insert("Exif." + it->groupName() + "." + length);
    }
    for (auto it = exif.begin(); it != exif.end();) it = gone.count(it->key()) ? exif.erase(it) : std::next(it);
}

bool MakerNoteFields::sameFields(const Exiv2::ExifData& given, const Exiv2::ExifData& written)
{
    for (const Exiv2::Exifdatum& datum : given) {
        if (!isFieldGroup(datum.groupName())) continue;
        const auto back = written.findKey(Exiv2::ExifKey(datum.key()));
        // The first mismatch ends the check. Extra fields in written are not looked at, and a
        // given with no maker fields yields true.
        if (back == written.end() || !sameShape(datum, *back) || bytesOf(datum) != bytesOf(*back)) return false;
    }
    return true;
}

std::set<std::string> MakerNoteFields::fieldsNotBack(const Exiv2::ExifData& given, const QByteArray& source,
                                                     const Exiv2::ExifData& written, const QByteArray& writtenBlock)
{
    constexpr qint64 kCompared = 64;
    std::set<std::string> wrong;
    for (const Exiv2::Exifdatum& datum : given) {
        if (!isFieldGroup(datum.groupName())) continue;
        const auto back = written.findKey(Exiv2::ExifKey(datum.key()));
        if (back == written.end() || !sameShape(datum, *back)) {
            wrong.insert(datum.key());
            continue;
        }
        // A single long is not compared by value, since exiv2 may write a new offset for it.
        if (!isSingleLong(datum)) {
            if (bytesOf(datum) != bytesOf(*back)) wrong.insert(datum.key());
            continue;
        }
        // Single longs that name no data position are accepted as written.
        if (!isDataOffset(datum)) continue;
        const qint64 from = static_cast<qint64>(datum.toLong());
        if (from < 8) continue;  // a small number is no offset
        const qint64 to = static_cast<qint64>(back->toLong());
        // Data beyond the source's block was never carried.
        if (from >= source.size()) {
            wrong.insert(datum.key());
            continue;
        }
        // At most 64 bytes, fewer near the end of source: a 1000-byte source with from = 980
        // compares 20 bytes.
        const qint64 count = std::min(kCompared, static_cast<qint64>(source.size()) - from);
        // to must leave count bytes inside writtenBlock: with 500 bytes and count 20, to may be at
        // most 480.
        if (to < 0 || to > writtenBlock.size() - count
            || source.mid(static_cast<int>(from), static_cast<int>(count)) != writtenBlock.mid(static_cast<int>(to), static_cast<int>(count)))
            wrong.insert(datum.key());
    }
    return wrong;
}

bool MakerNoteFields::sameByteOrder(const QByteArray& a, const QByteArray& b)
{
    const auto order = [](const QByteArray& block) {
        // "II" marks a little-endian TIFF header and "MM" a big-endian one; anything else counts
        // as unknown (0).
        return block.startsWith("II") ? 1 : block.startsWith("MM") ? 2 : 0;
    };
    // Two blocks of unknown order are not reported as the same.
    return order(a) != 0 && order(a) == order(b);
}

} // namespace platform
