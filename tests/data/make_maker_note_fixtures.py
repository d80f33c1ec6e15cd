#!/usr/bin/env python3
"""Writes the maker-note regression fixtures of tests/data (see README.md there).

Each is a small colour JPEG (cjpeg, quality 90) with an Exif block written here byte by byte: IFD0
with Make and Model, IFD1 with a 16x12 thumbnail, the Exif IFD with exposure, date and the maker
note, and a GPS IFD. The thumbnail lies before the Exif IFD, so that a writer that leaves it out
moves the maker note. The maker notes are laid out as the cameras named below lay theirs out and
hold values outside their directory entries, reached by offsets; ExifTool reads each source file
without a warning:

- jpeg_makernote_epson_offsets.jpg: "SEIKO EPSON CORP." with an Epson maker note ("EPSON" header,
  Olympus-style directory) whose offsets count from the Exif block's TIFF header, as Epson's do.
- jpeg_makernote_minolta_offsets.jpg: "MINOLTA CO.,LTD" with a Minolta maker note (a directory
  without a header) whose offsets count from the TIFF header.
- jpeg_makernote_nikon_scanifd.jpg: "NIKON" (a COOLPIX) with a Nikon type-3 maker note (its own TIFF
  header) holding a NikonScanIFD entry: a 32-bit offset to a directory of scan settings that lies
  in the maker note's data but belongs to no entry.
- jpeg_makernote_nikon_own_header.jpg: "NIKON CORPORATION" (a D70) with a Nikon type-3 maker note
  whose TIFF header of its own is big-endian inside the little-endian Exif block, and whose values
  beyond four bytes (quality, white balance, lens, a Saturation field stored as text) count from that
  header.
- jpeg_makernote_kodak_binary.jpg: "EASTMAN KODAK COMPANY" with Kodak's binary maker note ("KDK
  INFO" and a fixed big-endian layout: model, quality, size, date, f-number, exposure): no
  directory, no offsets, and a note exiv2 does not read.
- jpeg_makernote_jvc_text.jpg: "JVC" with JVC's text maker note ("VER:0100QTY:FINE").

Run from anywhere: python3 tests/data/make_maker_note_fixtures.py
"""

import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL = 1, 2, 3, 4, 5, 7, 10
TYPE_SIZE = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, SRATIONAL: 8}


def value_bytes(kind, value, order):
    if kind in (ASCII, UNDEFINED, BYTE):
        return bytes(value)
    if kind == SHORT:
        return b"".join(struct.pack(order + "H", v) for v in value)
    if kind == LONG:
        return b"".join(struct.pack(order + "I", v) for v in value)
    if kind == RATIONAL:
        return b"".join(struct.pack(order + "II", n, d) for n, d in value)
    if kind == SRATIONAL:
        return b"".join(struct.pack(order + "ii", n, d) for n, d in value)
    raise ValueError(kind)


def directory(entries, at, order, base=0, next_ifd=0):
    """A TIFF directory placed at offset `at` of its data, values after it. Offsets written into the
    entries count from `base` (the start of the data minus base is where offset 0 lies). Each entry
    is (tag, type, value); a value of type LONG given as a callable gets the offset (relative to
    base) of the end of the directory's own data, for pointers to data laid out later."""
    count = len(entries)
    head = struct.pack(order + "H", count)
    data_at = at + 2 + 12 * count + 4
    body = b""
    data = b""
    for tag, kind, value in sorted(entries, key=lambda e: e[0]):
        raw = value_bytes(kind, value, order)
        n = len(raw) // TYPE_SIZE[kind]
        if len(raw) <= 4:
            field = raw.ljust(4, b"\0")
        else:
            field = struct.pack(order + "I", data_at + len(data) - base)
            data += raw + (b"\0" if len(raw) % 2 else b"")
        body += struct.pack(order + "HHI", tag, kind, n) + field
    return head + body + struct.pack(order + "I", next_ifd) + data


def exif_block(make, model, maker_note_at, thumbnail, o="<", tail=b""):
    """The TIFF-structured Exif block in byte order o; maker_note_at(offset, tail_at) returns the
    maker note for the offset (from the TIFF header) at which it will lie, given the offset of
    `tail`, data placed after everything else. IFD1 and its thumbnail come right after IFD0, before
    the Exif IFD, so that a writer that leaves the thumbnail out moves everything after it."""
    header = (b"II*\0" if o == "<" else b"MM\0*") + struct.pack(o + "I", 8)

    def ifd0_at(exif_at, gps_at, ifd1_at):
        return directory([
            (0x010F, ASCII, make.encode() + b"\0"),
            (0x0110, ASCII, model.encode() + b"\0"),
            (0x0112, SHORT, [1]),
            (0x011A, RATIONAL, [(72, 1)]),
            (0x011B, RATIONAL, [(72, 1)]),
            (0x0128, SHORT, [2]),
            (0x0213, SHORT, [1]),
            (0x8769, LONG, [exif_at]),
            (0x8825, LONG, [gps_at]),
        ], 8, o, next_ifd=ifd1_at)

    def ifd1_at(at, thumbnail_at):
        return directory([
            (0x0103, SHORT, [6]),
            (0x011A, RATIONAL, [(72, 1)]),
            (0x011B, RATIONAL, [(72, 1)]),
            (0x0128, SHORT, [2]),
            (0x0201, LONG, [thumbnail_at]),
            (0x0202, LONG, [len(thumbnail)]),
        ], at, o)

    ifd1_offset = 8 + len(ifd0_at(0, 0, 0))
    thumbnail_at = ifd1_offset + len(ifd1_at(0, 0))
    exif_at = thumbnail_at + len(thumbnail) + len(thumbnail) % 2
    # The Exif IFD: its maker note is placed last among its values.
    plain = [
        (0x829A, RATIONAL, [(1, 250)]),
        (0x829D, RATIONAL, [(35, 10)]),
        (0x8827, SHORT, [125]),
        (0x9000, UNDEFINED, b"0230"),
        (0x9003, ASCII, b"2010:05:15 17:12:05\0"),
        (0x9101, UNDEFINED, b"\x01\x02\x03\x00"),
        (0xA000, UNDEFINED, b"0100"),
        (0xA001, SHORT, [1]),
        (0xA002, SHORT, [64]),
        (0xA003, SHORT, [48]),
    ]
    probe = directory(plain + [(0x927C, UNDEFINED, b"\0" * 8)], exif_at, o)
    maker_at = exif_at + len(probe) - 8
    probe_note = maker_note_at(maker_at, 0)
    probe_exif = directory(plain + [(0x927C, UNDEFINED, probe_note)], exif_at, o)
    gps_at = exif_at + len(probe_exif)
    gps_probe = directory([
        (0x0000, BYTE, [2, 2, 0, 0]),
        (0x0001, ASCII, b"N\0"),
        (0x0002, RATIONAL, [(60, 1), (10, 1), (1234, 100)]),
        (0x0003, ASCII, b"E\0"),
        (0x0004, RATIONAL, [(24, 1), (56, 1), (789, 100)]),
    ], gps_at, o)
    tail_at = gps_at + len(gps_probe)
    maker = maker_note_at(maker_at, tail_at)
    assert len(maker) == len(probe_note)
    exif = directory(plain + [(0x927C, UNDEFINED, maker)], exif_at, o)
    gps_at = exif_at + len(exif)
    gps = directory([
        (0x0000, BYTE, [2, 2, 0, 0]),
        (0x0001, ASCII, b"N\0"),
        (0x0002, RATIONAL, [(60, 1), (10, 1), (1234, 100)]),
        (0x0003, ASCII, b"E\0"),
        (0x0004, RATIONAL, [(24, 1), (56, 1), (789, 100)]),
    ], gps_at, o)
    block = (header + ifd0_at(exif_at, gps_at, ifd1_offset) + ifd1_at(ifd1_offset, thumbnail_at) + thumbnail
             + b"\0" * (len(thumbnail) % 2) + exif + gps)
    assert block[maker_at:maker_at + len(maker)] == maker
    assert len(block) == tail_at
    return block + tail


def epson_note(at, tail_at=0):
    # "EPSON\0" version 1, then an Olympus-style directory; offsets count from the TIFF header.
    head = b"EPSON\0\x01\0"
    entries = [
        (0x0200, LONG, [0, 1, 0]),            # SpecialMode
        (0x0207, ASCII, b"PhotoPC 3000Z\0"),  # CameraType
        (0x0209, UNDEFINED, b"EPSON DIGITAL CAMERA\0\0\0\0\0\0\0\0\0\0\0\0"),  # CameraID
    ]
    return head + directory(entries, at + len(head), "<")


def minolta_note(at, tail_at=0):
    # A directory without a header; offsets count from the TIFF header.
    entries = [
        (0x0000, UNDEFINED, b"MLT0"),             # MakerNoteVersion
        (0x0040, LONG, [123456]),                 # CompressedImageSize
        (0x0101, LONG, [0]),                      # ColorMode
        (0x0E00, UNDEFINED, b"PrintIM\x000300\0\0" + b"\0" * 4),  # PrintIM, 16 bytes
    ]
    return directory(entries, at, "<")


def nikon_note(at, tail_at=0):
    # "Nikon\0" version 2.10, then a TIFF header of its own: offsets count from that header.
    head = b"Nikon\0\x02\x10\0\0"
    inner = b"II*\0" + struct.pack("<I", 8)
    entries = [
        (0x0001, UNDEFINED, b"0210"),                  # MakerNoteVersion
        (0x0002, SHORT, [0, 125]),                     # ISO
        (0x0004, ASCII, b"FINE  \0"),                  # Quality
        (0x0E10, LONG, [0]),                           # NikonScanIFD, patched below
    ]
    probe = directory(entries, 8, "<")
    scan_at = 8 + len(probe)
    main = directory([e if e[0] != 0x0E10 else (0x0E10, LONG, [scan_at]) for e in entries], 8, "<")
    scan = directory([
        (0x0002, ASCII, b"Positive\0"),                # FilmType
        (0x0040, SRATIONAL, [(1, 1)]),                 # MasterGain
        (0x0060, SHORT, [2]),                          # ScanImageEnhancer... (a plain number)
    ], scan_at, "<")
    return head + inner + main + scan


def nikon_own_header_note(at, tail_at=0):
    # "Nikon\0" version 2.10, then a TIFF header of its own (big-endian here, unlike the Exif
    # block): the values beyond four bytes count from that header.
    head = b"Nikon\0\x02\x10\0\0"
    inner = b"MM\0*" + struct.pack(">I", 8)
    entries = [
        (0x0001, UNDEFINED, b"0210"),                  # MakerNoteVersion
        (0x0002, SHORT, [0, 200]),                     # ISO
        (0x0004, ASCII, b"FINE   \0"),                 # Quality
        (0x0005, ASCII, b"AUTO        \0"),            # WhiteBalance
        (0x0084, RATIONAL, [(180, 10), (700, 10), (35, 10), (45, 10)]),  # Lens
        (0x0094, ASCII, b"NORMAL\0"),                  # Saturation, as text
    ]
    return head + inner + directory(entries, 8, ">")


def kodak_binary_note(at, tail_at=0):
    # "KDK INFO", then Kodak's fixed layout, big-endian: no directory and no offsets.
    body = bytearray(0x60)
    body[0x00:0x08] = b"DC4800\0\0"                     # KodakModel
    body[0x09] = 1                                       # Quality: fine
    body[0x0A] = 0                                       # BurstMode
    body[0x0C:0x10] = struct.pack(">HH", 2160, 1440)     # KodakImageWidth, KodakImageHeight
    body[0x10:0x12] = struct.pack(">H", 2001)            # YearCreated
    body[0x12:0x14] = bytes([7, 14])                     # MonthDayCreated
    body[0x14:0x18] = bytes([13, 27, 23, 0])             # TimeCreated
    body[0x1B] = 0                                       # ShutterMode
    body[0x1C] = 1                                       # MeteringMode
    body[0x1D] = 12                                      # SequenceNumber
    body[0x1E:0x20] = struct.pack(">H", 560)             # FNumber, hundredths
    body[0x20:0x24] = struct.pack(">I", 400)             # ExposureTime, 1/100000 s
    body[0x24:0x26] = struct.pack(">h", -50)             # ExposureCompensation
    return b"KDK INFO" + bytes(body)


def jvc_text_note(at, tail_at=0):
    return b"VER:0100QTY:FINE"


def casio2_note(preview_length):
    # "QVC\0\0\0", then a directory that is always big-endian; offsets count from the TIFF header.
    # The preview lies after the Exif block's own data, as the EX-Z3 puts its preview.
    def note(at, tail_at):
        head = b"QVC\0\0\0"
        entries = [
            (0x0002, SHORT, [16, 12]),                # PreviewImageSize
            (0x0003, LONG, [preview_length]),         # PreviewImageLength
            (0x0004, LONG, [tail_at]),                # PreviewImageStart
            (0x0008, SHORT, [1]),                     # QualityMode
            (0x0009, SHORT, [5]),                     # CasioImageSize
        ]
        return head + directory(entries, at + len(head), ">")
    return note


def pentax_note(at, tail_at=0):
    # "AOC\0" and the byte order of its directory ("MM"), as the ist D writes it; offsets count
    # from the TIFF header.
    head = b"AOC\0MM"
    entries = [
        (0x0000, BYTE, [3, 0, 0, 0]),                 # PentaxVersion
        (0x0001, SHORT, [1]),                         # PentaxModelType
        (0x0008, SHORT, [2]),                         # Quality
        (0x000F, SHORT, [5]),                         # AFPointsInFocus
        (0x0017, SHORT, [3]),                         # MeteringMode
    ]
    return head + directory(entries, at + len(head), ">")


def gradient_jpeg(width, height):
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes(((x * 255) // (width - 1), (y * 255) // (height - 1), (x * 7 + y * 13) % 256))
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "picture.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels))
        jpeg = subprocess.run(["cjpeg", "-quality", "90", ppm], check=True, capture_output=True).stdout
    assert jpeg[:2] == b"\xff\xd8"
    return jpeg


def jpeg_with_exif(block, path):
    jpeg = gradient_jpeg(64, 48)
    # APP1 Exif after cjpeg's JFIF APP0.
    app0_end = 2 + 2 + struct.unpack(">H", jpeg[4:6])[0] if jpeg[2:4] == b"\xff\xe0" else 2
    payload = b"Exif\0\0" + block
    app1 = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    with open(path, "wb") as f:
        f.write(jpeg[:app0_end] + app1 + jpeg[app0_end:])


def main():
    fixtures = [
        ("jpeg_makernote_epson_offsets.jpg", "SEIKO EPSON CORP.", "PhotoPC 3000Z", epson_note),
        ("jpeg_makernote_minolta_offsets.jpg", "MINOLTA CO.,LTD", "DiMAGE 7", minolta_note),
        ("jpeg_makernote_nikon_scanifd.jpg", "NIKON", "E990", nikon_note),
        ("jpeg_makernote_nikon_own_header.jpg", "NIKON CORPORATION", "NIKON D70", nikon_own_header_note),
        ("jpeg_makernote_kodak_binary.jpg", "EASTMAN KODAK COMPANY", "KODAK DC4800 ZOOM DIGITAL CAMERA",
         kodak_binary_note),
        ("jpeg_makernote_jvc_text.jpg", "JVC", "GC-QX3HD", jvc_text_note),
    ]
    thumbnail = gradient_jpeg(16, 12)
    for name, make, model, note in fixtures:
        jpeg_with_exif(exif_block(make, model, note, thumbnail), os.path.join(HERE, name))
        print(name)
    preview = gradient_jpeg(16, 12)
    block = exif_block("CASIO COMPUTER CO.,LTD", "EX-Z3", casio2_note(len(preview)), thumbnail, "<", preview)
    jpeg_with_exif(block, os.path.join(HERE, "jpeg_makernote_casio_preview.jpg"))
    print("jpeg_makernote_casio_preview.jpg")
    block = exif_block("PENTAX Corporation", "PENTAX *ist D", pentax_note, thumbnail, ">")
    jpeg_with_exif(block, os.path.join(HERE, "jpeg_makernote_pentax_big_endian.jpg"))
    print("jpeg_makernote_pentax_big_endian.jpg")


if __name__ == "__main__":
    main()
