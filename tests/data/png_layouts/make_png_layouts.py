#!/usr/bin/env python3
"""Writes the small PNG files that compare our PNG reader with Qt's: one a layout (colour type,
depth, interlacing, the chunks Qt acts on) and one a kind of damage. Written chunk by chunk with
zlib alone, so that every filter type and every damage is exactly where the name says; the colour
profile is the iCCP chunk of ../png_rgba_icc_exif_144dpi.png. Run from any folder:
    python3 tests/data/png_layouts/make_png_layouts.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ihdr(width, height, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def phys(x, y, unit):
    return chunk(b"pHYs", struct.pack(">IIB", x, y, unit))


def sample(x, y, k, depth):
    """Varied values, so that every predictor has something to predict."""
    v = (x * 37 + y * 91 + k * 53 + (x * y) % 29 + ((x ^ y) * 7)) & 0xFFFF
    return v if depth == 16 else v & 0xFF


def raw_rows(width, height, channels, depth):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            for k in range(channels):
                value = sample(x, y, k, depth)
                row += struct.pack(">H", value) if depth == 16 else bytes([value])
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, bpp, choose=lambda y: y % 5):
    """Each row with its filter byte; row y uses filter choose(y) (0 none, 1 sub, 2 up, 3 average,
    4 Paeth)."""
    out = bytearray()
    above = bytes(len(rows[0])) if rows else b""
    for y, row in enumerate(rows):
        kind = choose(y)
        out.append(kind)
        for i, value in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = above[i]
            c = above[i - bpp] if i >= bpp else 0
            predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((value - predicted) & 0xFF)
        above = row
    return bytes(out)


def adam7(rows, width, height, bytes_per_pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        sub = []
        for y in range(y0, height, dy):
            row = b"".join(rows[y][x * bytes_per_pixel:(x + 1) * bytes_per_pixel] for x in range(x0, width, dx))
            if row:
                sub.append(row)
        if sub:
            out += filtered(sub, bytes_per_pixel)
    return out


def png(header, data, before=b"", idat_size=None, after=b""):
    stream = zlib.compress(data, 9)
    size = idat_size or len(stream)
    idats = b"".join(chunk(b"IDAT", stream[i:i + size]) for i in range(0, len(stream), size))
    return SIGNATURE + header + before + idats + after + chunk(b"IEND", b"")


def gama(value):
    return chunk(b"gAMA", struct.pack(">I", value))


def chrm(*points):
    return chunk(b"cHRM", struct.pack(">8I", *points))


SRGB_POINTS = (31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)


def text(key, value):
    return chunk(b"tEXt", key + b"\x00" + value)


def ztxt(key, value):
    return chunk(b"zTXt", key + b"\x00\x00" + zlib.compress(value))


def itxt(key, value, compressed=False, language=b"", translated=b""):
    body = zlib.compress(value) if compressed else value
    return chunk(b"iTXt", key + b"\x00" + bytes([1 if compressed else 0, 0]) + language + b"\x00" + translated + b"\x00" + body)


def time_chunk():
    return chunk(b"tIME", struct.pack(">HBBBBB", 2024, 5, 17, 13, 45, 9))


def imagemagick_chunks(background):
    """The chunks ImageMagick writes by default ahead of the pixels."""
    return gama(45455) + chrm(*SRGB_POINTS) + chunk(b"bKGD", background) + time_chunk()


def imagemagick_texts():
    return (text(b"date:create", b"2024-05-17T13:45:09+00:00") + text(b"date:modify", b"2024-05-17T13:45:09+00:00")
            + text(b"date:timestamp", b"2024-05-17T13:45:09+00:00"))


def profile_chunk():
    with open(os.path.join(HERE, "..", "png_rgba_icc_exif_144dpi.png"), "rb") as f:
        data = f.read()
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"iCCP":
            return data[at:at + 12 + length]
        at += 12 + length
    raise SystemExit("no iCCP chunk in the profile's source file")


def palette_rows(width, height, colours):
    return [bytes((x * 7 + y) % colours for x in range(width)) for y in range(height)]


def palette_chunk(colours):
    return chunk(b"PLTE", bytes((i * 16 + k * 5) & 0xFF for i in range(colours) for k in range(3)))


def main():
    w, h = 37, 23
    rgb = raw_rows(w, h, 3, 8)
    rgb_data = filtered(rgb, 3)
    files = {
        # The layout our reader takes, in its variants.
        "rgb8_filters_2835ppm.png": png(ihdr(w, h, 8, 2), rgb_data, phys(2835, 3780, 1)),
        "rgb8_no_resolution.png": png(ihdr(w, h, 8, 2), rgb_data),
        "rgb8_aspect_only.png": png(ihdr(w, h, 8, 2), rgb_data, phys(2, 1, 0)),
        "rgb8_many_idat.png": png(ihdr(w, h, 8, 2), rgb_data, phys(3937, 3937, 1), idat_size=7),
        "rgb8_one_pixel.png": png(ihdr(1, 1, 8, 2), filtered(raw_rows(1, 1, 3, 8), 3, lambda y: 4)),
        "rgb8_one_column_paeth.png": png(ihdr(1, 9, 8, 2), filtered(raw_rows(1, 9, 3, 8), 3, lambda y: 4)),
        "rgba8.png": png(ihdr(w, h, 8, 6), filtered(raw_rows(w, h, 4, 8), 4)),
        "rgba8_imagemagick.png": png(ihdr(w, h, 8, 6), filtered(raw_rows(w, h, 4, 8), 4),
                                     imagemagick_chunks(struct.pack(">HHH", 255, 255, 255)) + phys(2835, 2835, 1),
                                     after=imagemagick_texts()),
        "rgb8_imagemagick.png": png(ihdr(w, h, 8, 2), rgb_data,
                                    imagemagick_chunks(struct.pack(">HHH", 65535, 65535, 65535)) + phys(2835, 2835, 1),
                                    after=imagemagick_texts()),
        "rgb8_srgb_phys.png": png(ihdr(w, h, 8, 2), rgb_data, chunk(b"sRGB", b"\x00") + phys(11811, 11811, 1)),
        "rgb8_srgb_gamma_chrm.png": png(ihdr(w, h, 8, 2), rgb_data,
                                        chunk(b"sRGB", b"\x01") + gama(45455) + chrm(*SRGB_POINTS)),
        "rgb8_phys_text.png": png(ihdr(w, h, 8, 2), rgb_data, phys(3780, 3780, 1) + text(b"Software", b"Layouts 1.0")),
        "rgb8_gamma_wide_primaries.png": png(ihdr(w, h, 8, 2), rgb_data,
                                             gama(45555) + chrm(31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000)),
        "rgb8_gamma_chrm_after_profile.png": png(ihdr(w, h, 8, 2), rgb_data, profile_chunk() + gama(45455) + chrm(*SRGB_POINTS)),
        "rgb8_chromaticities_only.png": png(ihdr(w, h, 8, 2), rgb_data, chrm(*SRGB_POINTS)),
        "rgb8_texts.png": png(ihdr(w, h, 8, 2), rgb_data,
                              ztxt(b"Comment", b"A comment,\n  in two lines") + itxt(b"Title", "Grüße".encode())
                              + itxt(b"Author", "Zoë".encode(), compressed=True, language=b"de", translated=b"Autor")
                              + text(b"Title", b"Second title") + text(b"Empty", b""),
                              after=text(b"Late", b"after the pixels") + time_chunk()),
        # Layouts left to Qt's reader.
        "rgb16.png": png(ihdr(w, h, 16, 2), filtered(raw_rows(w, h, 3, 16), 6)),
        "grey8.png": png(ihdr(w, h, 8, 0), filtered(raw_rows(w, h, 1, 8), 1)),
        "grey_alpha8.png": png(ihdr(w, h, 8, 4), filtered(raw_rows(w, h, 2, 8), 2)),
        "grey_alpha16.png": png(ihdr(w, h, 16, 4), filtered(raw_rows(w, h, 2, 16), 4)),
        "palette8.png": png(ihdr(w, h, 8, 3), filtered([bytes((x * 7 + y) % 16 for x in range(w)) for y in range(h)], 1),
                            chunk(b"PLTE", bytes((i * 16 + k * 5) & 0xFF for i in range(16) for k in range(3)))),
        "rgb8_interlaced.png": png(ihdr(w, h, 8, 2, 1), adam7(rgb, w, h, 3)),
        "rgb8_transparent_colour.png": png(ihdr(w, h, 8, 2), rgb_data, chunk(b"tRNS", struct.pack(">HHH", *rgb[0][0:3]))),
        "rgb8_gamma.png": png(ihdr(w, h, 8, 2), rgb_data, chunk(b"gAMA", struct.pack(">I", 45455))),
        "rgb8_srgb.png": png(ihdr(w, h, 8, 2), rgb_data, chunk(b"sRGB", b"\x00")),
        "rgb8_profile.png": png(ihdr(w, h, 8, 2), rgb_data, profile_chunk()),
        "rgb8_text.png": png(ihdr(w, h, 8, 2), rgb_data, chunk(b"tEXt", b"Title\x00Layouts")),
        # More grey, palette, 16-bit and interlaced layouts.
        "rgba16.png": png(ihdr(w, h, 16, 6), filtered(raw_rows(w, h, 4, 16), 8), phys(2835, 2835, 1)),
        "grey16.png": png(ihdr(w, h, 16, 0), filtered(raw_rows(w, h, 1, 16), 2)),
        "grey8_gamma_interlaced.png": png(ihdr(w, h, 8, 0, 1), adam7(raw_rows(w, h, 1, 8), w, h, 1), gama(45455)),
        "grey8_imagemagick.png": png(ihdr(w, h, 8, 0), filtered(raw_rows(w, h, 1, 8), 1),
                                     imagemagick_chunks(struct.pack(">H", 255)) + phys(2835, 2835, 1),
                                     after=imagemagick_texts()),
        "rgb16_interlaced.png": png(ihdr(w, h, 16, 2, 1), adam7(raw_rows(w, h, 3, 16), w, h, 6)),
        "palette8_transparent.png": png(ihdr(w, h, 8, 3), filtered(palette_rows(w, h, 16), 1),
                                        palette_chunk(16) + chunk(b"tRNS", bytes([0, 64, 128, 255, 200]))),
        "palette8_interlaced_background.png": png(ihdr(w, h, 8, 3, 1), adam7(palette_rows(w, h, 16), w, h, 1),
                                                  palette_chunk(16) + chunk(b"bKGD", b"\x03") + phys(3780, 3780, 1)),
        # Palette files whose reading the library might judge otherwise: left to Qt's reader.
        "palette8_index_beyond.png": png(ihdr(w, h, 8, 3), filtered(palette_rows(w, h, 16), 1), palette_chunk(8)),
        "palette8_gamma_after_palette.png": png(ihdr(w, h, 8, 3), filtered(palette_rows(w, h, 16), 1),
                                                palette_chunk(16) + gama(45455)),
        "rgb8_suggested_palette.png": png(ihdr(w, h, 8, 2), rgb_data, palette_chunk(16)),
    }
    good = files["rgb8_filters_2835ppm.png"]
    first_data = good.index(b"IDAT") - 4
    # Damage, each of which Qt's reader judges (it refuses some and reads others).
    files["rgb8_truncated.png"] = good[: first_data + 8 + 200]
    files["rgb8_no_end.png"] = good[: good.index(b"IEND") - 4]
    bad_crc = bytearray(good)
    bad_crc[good.index(b"IEND") - 5] ^= 0x55  # the last IDAT's CRC
    files["rgb8_bad_crc.png"] = bytes(bad_crc)
    bad_filter = bytearray(rgb_data)
    bad_filter[(len(rgb[0]) + 1) * 7] = 9
    files["rgb8_bad_filter.png"] = png(ihdr(w, h, 8, 2), bytes(bad_filter))
    files["rgb8_short_stream.png"] = png(ihdr(w, h, 8, 2), rgb_data[: (len(rgb[0]) + 1) * 5])
    files["rgb8_long_stream.png"] = png(ihdr(w, h, 8, 2), rgb_data + rgb_data[: (len(rgb[0]) + 1) * 2])
    # Colour and text chunks whose reading the library might judge otherwise: left to Qt's reader.
    files["rgb8_srgb_and_profile.png"] = png(ihdr(w, h, 8, 2), rgb_data, chunk(b"sRGB", b"\x00") + profile_chunk())
    files["rgb8_white_outside_primaries.png"] = png(ihdr(w, h, 8, 2), rgb_data,
                                                    gama(45455) + chrm(80000, 10000, 64000, 33000, 30000, 60000, 15000, 6000))
    files["rgb8_text_empty_key.png"] = png(ihdr(w, h, 8, 2), rgb_data, text(b"", b"no key"))
    files["rgb8_text_damaged_stream.png"] = png(ihdr(w, h, 8, 2), rgb_data,
                                                chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(b"some words")[:-3]))
    files["rgb8_gamma_zero.png"] = png(ihdr(w, h, 8, 2), rgb_data, gama(0))
    files["rgb8_unknown_critical_chunk.png"] = png(ihdr(w, h, 8, 2), rgb_data, chunk(b"ZZZZ", b"x"))
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
