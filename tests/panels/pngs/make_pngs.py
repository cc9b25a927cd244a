#!/usr/bin/env python3
"""Writes the small PNG pictures PngFrameDecoderTest reads, into the folder of this script.

filter-<name>.png: one 4 x 3 RGBA picture (PIXELS below), every row written with the one filter
named (None, Sub, Up, Average, Paeth), so that each way of undoing a filter is read, first pixel
of a row and first row included.
transparent-colour.png: a 3 x 2 RGB picture whose pure green is made transparent by a tRNS chunk.
"""
import os
import struct
import zlib

# (red, green, blue, alpha) by row: odd values and large steps, so that every filter wraps past
# 255 somewhere and a halved neighbour is never exact.
PIXELS = [
    [(201, 17, 99, 255), (33, 250, 7, 128), (128, 64, 191, 255), (5, 180, 77, 64)],
    [(77, 141, 3, 255), (240, 12, 200, 255), (99, 99, 99, 192), (255, 0, 128, 255)],
    [(13, 222, 160, 128), (150, 75, 37, 255), (2, 254, 81, 255), (60, 30, 90, 255)],
]

KEYED = [[(200, 10, 20), (0, 255, 0), (30, 40, 250)], [(5, 6, 7), (250, 250, 250), (0, 255, 0)]]


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(row, above, bpp, kind):
    out = bytearray()
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = above[i]
        c = above[i - bpp] if i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes([kind]) + bytes(out)


def png(rows, colour_type, kind, extra=b""):
    bpp = len(rows[0][0])
    width, height = len(rows[0]), len(rows)
    raw, above = b"", bytes(width * bpp)
    for pixels in rows:
        row = bytes(v for p in pixels for v in p)
        raw += filtered(row, above, bpp, kind)
        above = row
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for kind, name in enumerate(["none", "sub", "up", "average", "paeth"]):
        with open(os.path.join(folder, "filter-%s.png" % name), "wb") as f:
            f.write(png(PIXELS, 6, kind))
    with open(os.path.join(folder, "transparent-colour.png"), "wb") as f:
        f.write(png(KEYED, 2, 0, chunk(b"tRNS", struct.pack(">HHH", 0, 255, 0))))


if __name__ == "__main__":
    main()
