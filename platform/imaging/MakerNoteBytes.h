#pragma once

#include <QByteArray>

namespace platform {

// A maker note as the bytes the Exif block stores, and whether those bytes can be copied to
// another place: whether anything in them points outside the note. Read without exiv2, so that
// notes exiv2 does not know are judged too; every length and offset is checked against the note.
class MakerNoteBytes {
public:
    enum class Layout {
        // A directory behind a TIFF header of the note's own (Nikon's third format): its offsets
        // count from that header, and all of them lead into the note.
        OwnHeader,
        // No directory at all (a fixed binary layout such as Kodak's, or text): nothing in it is
        // an offset that a reader follows.
        NoDirectory,
        // A directory whose values all stand in its entries, none of them a 32-bit number that may
        // be an offset.
        InlineDirectory,
        // A directory with values elsewhere, whose offsets count from the Exif block's header (or
        // from a base the note does not say): they lead somewhere else once the note moves.
        Offsets,
    };

    // The maker note of a TIFF-structured Exif block (field 0x927C of its Exif directory), as
    // stored; empty when the block has none or is damaged where it would be.
    static QByteArray in(const QByteArray& exifBlock);
    // Where that note starts in the block (counted from its TIFF header); -1 when it has none.
    static qint64 offsetIn(const QByteArray& exifBlock);

    // Whether the note of exifBlock, a directory with offsets counted from the block's header
    // (Layout::Offsets), can be copied elsewhere with those offsets moved by as much as the note:
    // every value that stands elsewhere lies within the note, and no 32-bit number in the entries
    // points into the block (it might be an offset to data outside the note, which a copy cannot
    // take along).
    static bool canMove(const QByteArray& exifBlock);
    // In a written block holding a byte copy of such a note, moves its offsets from where the note
    // stood in the source block (sourceOffset) to where it stands now. False, with the block
    // unchanged, when the note is not found there as canMove saw it.
    static bool moveOffsets(QByteArray& writtenBlock, qint64 sourceOffset);

    static Layout layoutOf(const QByteArray& note);

    // Whether a copy of the note's bytes reads the same wherever it stands (every layout but
    // Offsets). Only OwnHeader names its own byte order; readers take the others' from the Exif
    // block around them, or guess it.
    static bool selfContained(Layout layout) { return layout != Layout::Offsets; }
};

} // namespace platform
