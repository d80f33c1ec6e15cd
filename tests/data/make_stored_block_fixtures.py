#!/usr/bin/env python3
"""Writes the fixtures of tests/data whose metadata blocks are laid out as other programs write them,
byte by byte (see README.md there): what a save must carry as it stands.

- jpeg_iptc_xmp_as_stored.jpg: a colour JPEG (cjpeg, quality 90) with an APP13 Photoshop segment
  whose IPTC resource holds times without a zone (TimeCreated and DigitalCreationTime "132723", as
  Photoshop wrote them), and an APP1 XMP packet as Adobe's toolkit writes one: rdf:about="uuid:...",
  x:xmptk "Adobe XMP Core 5.6-c140", a Microsoft namespace, 2 KB of padding, and no property that
  describes the picture's size or orientation.
- jpeg_xmp_layout_foreign_prefix.jpg: the same picture with a packet that does describe them, with
  the TIFF namespace bound to an unusual prefix (ns1:Orientation="6" as an attribute) and the Exif
  dimensions as elements, rdf:about="uuid:...", another toolkit and padding.
- tiff_xmp_iptc_white_point.tif: an 8-bit RGB TIFF with WhitePoint 313/1000 329/1000,
  PrimaryChromaticities 64/100 33/100 30/100 60/100 15/100 6/100, an XMP packet (tag 700, like the
  JPEG's, with tiff:Orientation as an element) and an IPTC block (tag 33723, LONG, zero-padded to a
  multiple of four) with a time without a zone.
- png_text_chunks_and_colour.png: an 8-bit RGB PNG with tEXt, zTXt and iTXt chunks, tIME, cHRM, gAMA,
  sRGB and bKGD, an XMP packet (iTXt "XML:com.adobe.xmp") and an ImageMagick raw IPTC profile (zTXt
  "Raw profile type iptc").

Run from anywhere: python3 tests/data/make_stored_block_fixtures.py
"""

import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

WIDTH, HEIGHT = 64, 48


def pixels():
    out = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            out += bytes(((x * 255) // (WIDTH - 1), (y * 255) // (HEIGHT - 1), (x * 7 + y * 13) % 256))
    return bytes(out)


def gradient_jpeg():
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "picture.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + pixels())
        jpeg = subprocess.run(["cjpeg", "-quality", "90", ppm], check=True, capture_output=True).stdout
    assert jpeg[:2] == b"\xff\xd8"
    return jpeg


def dataset(record, number, value):
    assert len(value) < 0x8000
    return bytes([0x1C, record, number]) + struct.pack(">H", len(value)) + value


# IPTC as Photoshop 7 stores it: record version first, dates and times as digits, times without a
# zone.
IPTC = b"".join([
    dataset(1, 90, b"\x1b%G"),
    dataset(2, 0, b"\x00\x04"),
    dataset(2, 5, b"Harbour at dawn"),
    dataset(2, 25, b"harbour"),
    dataset(2, 25, b"dawn"),
    dataset(2, 55, b"20210601"),
    dataset(2, 60, b"132723"),
    dataset(2, 62, b"20210601"),
    dataset(2, 63, b"132723"),
    dataset(2, 80, "Åsa Öberg".encode("utf-8")),
    dataset(2, 116, b"(c) 2021 \xc3\x85sa \xc3\x96berg"),
])

PADDING = ((b" " * 99 + b"\n") * 20)

PLAIN_PACKET = (
    "<?xpacket begin=\"\ufeff\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21        \">\n"
    "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "      <rdf:Description rdf:about=\"uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b\"\n"
    "            xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "            xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0\"\n"
    "            xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
    "         <dc:title>\n"
    "            <rdf:Alt>\n"
    "               <rdf:li xml:lang=\"x-default\">Harbour at dawn</rdf:li>\n"
    "            </rdf:Alt>\n"
    "         </dc:title>\n"
    "         <MicrosoftPhoto:Rating>75</MicrosoftPhoto:Rating>\n"
    "         <xmpMM:DocumentID>xmp.did:0180117407206811822AB6B3A3D4F2A9</xmpMM:DocumentID>\n"
    "      </rdf:Description>\n"
    "   </rdf:RDF>\n"
    "</x:xmpmeta>\n"
).encode("utf-8") + PADDING + b"<?xpacket end=\"w\"?>"

LAYOUT_PACKET = (
    "<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?>"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='XMP Core 4.4.0-Exiv2-Not'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='uuid:6a1b7c32-5e0f-11d9-a3e2-c9f2d8e1a7b4'"
    " xmlns:ns1='http://ns.adobe.com/tiff/1.0/' xmlns:exif='http://ns.adobe.com/exif/1.0/'"
    " xmlns:lr='http://ns.adobe.com/lightroom/1.0/'"
    " ns1:Orientation='6' ns1:Make='Acme'>"
    "<exif:PixelXDimension>3000</exif:PixelXDimension>"
    "<exif:PixelYDimension>2000</exif:PixelYDimension>"
    "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Harbour</rdf:li></rdf:Bag></lr:hierarchicalSubject>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>\n"
).encode("utf-8") + PADDING + b"<?xpacket end='w'?>"

TIFF_PACKET = (
    "<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    " <rdf:Description rdf:about='uuid:0d2c3b4a-1f1e-4d5c-9b8a-7f6e5d4c3b2a'\n"
    "  xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>\n"
    "  <tiff:ImageWidth>64</tiff:ImageWidth>\n"
    "  <tiff:ImageLength>48</tiff:ImageLength>\n"
    "  <tiff:Orientation>1</tiff:Orientation>\n"
    " </rdf:Description>\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n"
).encode("utf-8") + PADDING + b"<?xpacket end='w'?>"


def photoshop_resource(ident, data):
    return b"8BIM" + struct.pack(">H", ident) + b"\0\0" + struct.pack(">I", len(data)) + data + b"\0" * (len(data) % 2)


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_with(packet, path):
    jpeg = gradient_jpeg()
    app0_end = 2 + 2 + struct.unpack(">H", jpeg[4:6])[0] if jpeg[2:4] == b"\xff\xe0" else 2
    xmp = segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + packet)
    app13 = segment(0xED, b"Photoshop 3.0\0" + photoshop_resource(0x0404, IPTC))
    with open(path, "wb") as f:
        f.write(jpeg[:app0_end] + xmp + app13 + jpeg[app0_end:])


def tiff(path):
    """Little-endian, one strip of uncompressed RGB; the values of each field follow the directory."""
    BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED = 1, 2, 3, 4, 5, 7
    size = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1}
    iptc = IPTC + b"\0" * (-len(IPTC) % 4)
    image = pixels()
    entries = [
        (256, SHORT, [WIDTH]), (257, SHORT, [HEIGHT]), (258, SHORT, [8, 8, 8]), (259, SHORT, [1]),
        (262, SHORT, [2]), (273, LONG, [0]), (274, SHORT, [1]), (277, SHORT, [3]), (278, SHORT, [HEIGHT]),
        (279, LONG, [len(image)]), (282, RATIONAL, [(150, 1)]), (283, RATIONAL, [(150, 1)]),
        (284, SHORT, [1]), (296, SHORT, [2]), (305, ASCII, b"make_stored_block_fixtures\0"),
        (318, RATIONAL, [(313, 1000), (329, 1000)]),
        (319, RATIONAL, [(64, 100), (33, 100), (30, 100), (60, 100), (15, 100), (6, 100)]),
        (700, BYTE, TIFF_PACKET),
        (33723, LONG, iptc),
    ]

    def raw(kind, value):
        if kind in (ASCII, BYTE, UNDEFINED) or (kind == LONG and isinstance(value, bytes)):
            return bytes(value)
        if kind == SHORT:
            return b"".join(struct.pack("<H", v) for v in value)
        if kind == LONG:
            return b"".join(struct.pack("<I", v) for v in value)
        return b"".join(struct.pack("<II", n, d) for n, d in value)

    directory_at = 8
    data_at = directory_at + 2 + 12 * len(entries) + 4
    body = b""
    data = b""
    for tag, kind, value in entries:
        value_bytes = raw(kind, value)
        count = len(value_bytes) // size[kind]
        if tag == 273:
            continue  # the strip's offset, once the data before it is known
        if len(value_bytes) <= 4:
            field = value_bytes.ljust(4, b"\0")
        else:
            field = struct.pack("<I", data_at + len(data))
            data += value_bytes + b"\0" * (len(value_bytes) % 2)
        body += struct.pack("<HHI", tag, kind, count) + field
    strip_at = data_at + len(data)
    strip_entry = struct.pack("<HHII", 273, LONG, 1, strip_at)
    # Entries in ascending tag order: the strip offset goes before 274.
    entries_bytes = [body[i:i + 12] for i in range(0, len(body), 12)] + [strip_entry]
    entries_bytes.sort(key=lambda e: struct.unpack("<H", e[:2])[0])
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", directory_at) + struct.pack("<H", len(entries))
                + b"".join(entries_bytes) + struct.pack("<I", 0) + data + image)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(path):
    rows = b"".join(b"\0" + pixels()[y * WIDTH * 3:(y + 1) * WIDTH * 3] for y in range(HEIGHT))
    hexed = IPTC.hex()
    raw_iptc = "\niptc\n%8d\n" % len(IPTC) + "\n".join(hexed[i:i + 72] for i in range(0, len(hexed), 72)) + "\n"
    chunks = [
        chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)),
        chunk(b"gAMA", struct.pack(">I", 45455)),
        chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)),
        chunk(b"sRGB", b"\0"),
        chunk(b"bKGD", struct.pack(">3H", 255, 128, 0)),
        chunk(b"tIME", struct.pack(">HBBBBB", 2021, 6, 1, 13, 27, 23)),
        chunk(b"tEXt", b"Title\0Harbour at dawn"),
        chunk(b"tEXt", b"date:create\x002021-06-01T13:27:23+00:00"),
        chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"Made for the crop's chunk test " * 4)),
        chunk(b"iTXt", b"Author\0\0\0fi\0Tekij\xc3\xa4\0\xc3\x85sa \xc3\x96berg"),
        chunk(b"iTXt", b"XML:com.adobe.xmp\0\0\0\0\0" + PLAIN_PACKET),
        chunk(b"zTXt", b"Raw profile type iptc\0\0" + zlib.compress(raw_iptc.encode("ascii"))),
        chunk(b"IDAT", zlib.compress(rows)),
        chunk(b"IEND", b""),
    ]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"".join(chunks))


def main():
    jpeg_with(PLAIN_PACKET, os.path.join(HERE, "jpeg_iptc_xmp_as_stored.jpg"))
    jpeg_with(LAYOUT_PACKET, os.path.join(HERE, "jpeg_xmp_layout_foreign_prefix.jpg"))
    tiff(os.path.join(HERE, "tiff_xmp_iptc_white_point.tif"))
    png(os.path.join(HERE, "png_text_chunks_and_colour.png"))
    for name in ("jpeg_iptc_xmp_as_stored.jpg", "jpeg_xmp_layout_foreign_prefix.jpg", "tiff_xmp_iptc_white_point.tif",
                 "png_text_chunks_and_colour.png"):
        print(name)


if __name__ == "__main__":
    main()
