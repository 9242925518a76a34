#!/usr/bin/env python3
"""Writes the seeds of fuzz_placed_picture into fuzz/seeds/fuzz_placed_picture:
small picture files, among them the hostile ones placing must refuse (a
header claiming a million pixels square, a grey bomb of 30,000 pixels square,
files cut short) and ones it must draw (plain, interlaced, with alpha, a
palette, 16 bits, a JPEG turned by its orientation tag, a TIFF, WebP files
lossy, lossless and with alpha), large ones under the budget whose data
stops after a few rows, and TIFF files of one tall deflated strip or tile in
layouts libtiff converts itself (a palette, separate planes). (The seeds named found-* are inputs the fuzzer found,
kept as they were; this script leaves them alone.)"""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "fuzz_placed_picture")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour=0, depth=8, interlace=0, rows=None, row=None, extra=b""):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row_bytes = (width * channels * depth + 7) // 8
    count = height if rows is None else rows
    raw = bytearray()
    if interlace:
        # Every pass's rows, filter type 0 (passes are smaller pictures).
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                  (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            columns = (width - x0 + dx - 1) // dx if width > x0 else 0
            if columns == 0:
                continue
            for y in range(y0, height, dy):
                raw += b"\0" + bytes((x * 37 + y * 11) & 0xFF for x in range((columns * channels * depth + 7) // 8))
    else:
        compressor = zlib.compressobj(9)
        data = bytearray()
        line = b"\0" + (row or bytes(row_bytes))
        for _ in range(count):
            data += compressor.compress(line)
        data += compressor.flush()
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
                + extra + chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
            + extra + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def jpeg_with_orientation(orientation):
    # A JFIF-less baseline JPEG of 8 x 8 grey pixels with an EXIF orientation.
    exif = (b"Exif\0\0" + b"MM\0\x2a\0\0\0\x08" + b"\0\x01" + b"\x01\x12\0\x03\0\0\0\x01"
            + struct.pack(">H", orientation) + b"\0\0" + b"\0\0\0\0")
    app1 = b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
    dqt = b"\xff\xdb\x00\x43\x00" + bytes([1] * 64)
    sof = b"\xff\xc0\x00\x0b\x08\x00\x08\x00\x10\x01\x01\x11\x00"
    dht_dc = b"\xff\xc4\x00\x14\x00" + bytes([1] + [0] * 15) + b"\x00"
    dht_ac = b"\xff\xc4\x00\x14\x10" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
    return b"\xff\xd8" + app1 + dqt + sof + dht_dc + dht_ac + sos + b"\x00\x00\x00\x00" + b"\xff\xd9"


def tiff_header(width, height):
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1),
               (262, 3, 1, 1), (273, 4, 1, 8), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, 4)]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += b"\0\0\0\0"
    return b"II*\0" + struct.pack("<I", 12) + b"\0\0\0\0" + ifd


def tiff_one_strip(width, height, photometric, samples, planar, colour_map=b"", tiled=False):
    # Pixels of 8 bits, all zero, in one deflated strip (or tile) per plane:
    # a strip many times taller than the bands a picture is read in, in
    # layouts libtiff converts to RGBA itself (a palette, separate planes).
    planes = samples if planar == 2 else 1
    strip = zlib.compress(bytes(width * height * samples // planes), 9)
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * samples), (259, 3, [8]),
               (262, 3, [photometric]), (273, 4, [0] * planes), (277, 3, [samples]),
               (278, 4, [height]), (279, 4, [len(strip)] * planes), (284, 3, [planar])]
    if colour_map:
        entries.append((320, 3, list(struct.unpack("<%dH" % (len(colour_map) // 2), colour_map))))
    if tiled:
        # One tile of the whole picture (its sides multiples of 16).
        renamed = {273: 324, 279: 325}
        entries = sorted([(renamed.get(tag, tag), kind, values) for tag, kind, values in entries
                          if tag != 278] + [(322, 4, [width]), (323, 4, [height])])
    size = lambda kind, values: len(values) * (2 if kind == 3 else 4)
    outside = 8 + 2 + 12 * len(entries) + 4
    at = outside + sum(size(kind, values) for _, kind, values in entries if size(kind, values) > 4)
    offsets = next(i for i, (tag, _, _) in enumerate(entries) if tag in (273, 324))
    entries[offsets] = (entries[offsets][0], 4, [at + plane * len(strip) for plane in range(planes)])
    ifd = struct.pack("<H", len(entries))
    extra = b""
    for tag, kind, values in entries:
        packed = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values)
        if len(packed) > 4:
            ifd += struct.pack("<HHII", tag, kind, len(values), outside + len(extra))
            extra += packed
        else:
            ifd += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
    ifd += b"\0\0\0\0"
    return b"II*\0" + struct.pack("<I", 8) + ifd + extra + strip * planes


# Small WebP files made by libwebp's encoder (12 x 9 pixels): lossy, lossless
# with alpha, and lossy with an alpha chunk (an extended file).
WEBP_LOSSY = bytes.fromhex(
    "524946466c0000005745425056503820600000005002009d012a0c0009000140262598027438803c80016ed630610000"
    "fefc76bfa67fac2f793a9308770e6d501babf3c21cf7c81e11bd1eb6b0c97dc9841b6765afb1e37880891fd7e3f2bea3"
    "d172b6d86e36b7f9a150e2b0f4ef9a4eab300000")
WEBP_LOSSLESS_ALPHA = bytes.fromhex(
    "5249464630000000574542505650384c240000002f0b000210998ce87f6c22a2ff01c26ca36accdff55e07301403b80c"
    "1300ae63d6355e02")
WEBP_LOSSY_ALPHA = bytes.fromhex(
    "524946467800000057454250565038580a000000100000000b0000080000414c50481200000001998ce87f402c980c20"
    "7febfe88094873025650382040000000b001009d012a0c00090002804225b0027400f42f194400fef6b30be41bd8faad"
    "d570006e5a7b9fcf5ec86c926739d583537e347fa97394dffccb55a95e000000")


def webp_claiming(width, height, inner):
    # An extended WebP file whose canvas claims the given size around the
    # chunks of a small one.
    vp8x = b"VP8X" + struct.pack("<I", 10) + b"\0\0\0\0" + (width - 1).to_bytes(3, "little") + (height - 1).to_bytes(3, "little")
    body = b"WEBP" + vp8x + inner[12:]
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    os.makedirs(HERE, exist_ok=True)
    plain = png(40, 30, row=bytes(range(40)))
    seeds = {
        "million-square-header.png": png(1000000, 1000000, rows=1, row=bytes(1)),
        "grey-bomb-30000.png": png(30000, 30000, rows=40),
        "cut-short.png": plain[: len(plain) // 2],
        "plain-grey.png": plain,
        "interlaced-rgb.png": png(33, 17, colour=2, interlace=1),
        "rgba.png": png(9, 7, colour=6, row=bytes(36)),
        "grey-alpha-16.png": png(5, 4, colour=4, depth=16, row=bytes(20)),
        "palette.png": png(6, 6, colour=3, extra=chunk(b"PLTE", bytes(range(12))), row=bytes(6)),
        "turned.jpg": jpeg_with_orientation(6),
        "huge.tif": tiff_header(1000000, 1000000),
        "large-cut.tif": tiff_header(16000, 16000),
        "palette-tall-strip.tif": tiff_one_strip(2000, 2000, 3, 1, 1,
                                                 struct.pack("<768H", *range(0, 768 * 85, 85))),
        "planes-tall-strips.tif": tiff_one_strip(2000, 2000, 2, 3, 2),
        "palette-tall-tile.tif": tiff_one_strip(2000, 2000, 3, 1, 1,
                                                struct.pack("<768H", *range(0, 768 * 85, 85)),
                                                tiled=True),
        "grey-bomb-16000.png": png(16000, 16000, rows=8),
        "lossy.webp": WEBP_LOSSY,
        "lossless-alpha.webp": WEBP_LOSSLESS_ALPHA,
        "lossy-alpha.webp": WEBP_LOSSY_ALPHA,
        "cut-short.webp": WEBP_LOSSY_ALPHA[:64],
        "huge-canvas.webp": webp_claiming(1 << 24, 1 << 24, WEBP_LOSSY),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
