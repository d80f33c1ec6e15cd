#pragma once

#include <QByteArray>

#include <set>
#include <string>

namespace Exiv2 {
class ExifData;
}

namespace platform {

// A maker note among exiv2's Exif data, as the writers carry it: its fields when exiv2 read it into
// its own groups ("Canon", "Nikon3", "Sony1"...), else the note's bytes (Exif.Photo.MakerNote).
// What the checks compare are the fields as exiv2 reads them from a source's Exif block and from
// the block a writer made of it, and the data their offsets lead to.
class MakerNoteFields {
public:
    // Whether exiv2 read a maker note into fields.
    static bool hasFields(const Exiv2::ExifData& exif);
    // Whether there is a maker note, as fields or as bytes.
    static bool hasNote(const Exiv2::ExifData& exif);
    // The Exif without its maker note (fields, bytes and exiv2's notes of where it was).
    static void erase(Exiv2::ExifData& exif);
    // The Exif with the maker note as the bytes given, in place of exiv2's fields: exiv2 writes
    // such a note as it is.
    static void replaceWithBytes(Exiv2::ExifData& exif, const QByteArray& note);
    // Leaves out the fields that may point at a directory exiv2 does not read (NikonScanIFD):
    // exiv2 lays the note's fields out again, but such a number keeps pointing where the
    // directory was. These are fields of the directory-offset type, and single 32-bit numbers that
    // exiv2 has no name for or names as a directory ("...IFD").
    static void eraseUnfollowedOffsets(Exiv2::ExifData& exif);
    // Leaves out the fields named, and with an offset field its length ("PreviewImageStart" takes
    // "PreviewImageLength" with it).
    static void eraseFields(Exiv2::ExifData& exif, const std::set<std::string>& keys);

    // Whether every field of given's maker note is in written with the same type, count and
    // bytes: what a copy of the note's own bytes must give.
    static bool sameFields(const Exiv2::ExifData& given, const Exiv2::ExifData& written);

    // The keys of the fields of given's maker note that do not read the same from written, after
    // exiv2 laid them out again: a field missing or of another type, count or value (except a
    // single 32-bit number, which exiv2 writes anew when it is an offset to data it lays out
    // again), and a field that names where data lies ("PreviewImageStart", "ThumbnailOffset")
    // whose data is not found where it points in writtenBlock (source and writtenBlock are the
    // TIFF-structured Exif blocks, from whose headers such offsets count). A number that points
    // before the block's first directory is no offset.
    static std::set<std::string> fieldsNotBack(const Exiv2::ExifData& given, const QByteArray& source,
                                               const Exiv2::ExifData& written, const QByteArray& writtenBlock);

    // Whether two TIFF-structured blocks have the same byte order.
    static bool sameByteOrder(const QByteArray& a, const QByteArray& b);
};

} // namespace platform
