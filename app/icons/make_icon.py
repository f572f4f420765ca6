#!/usr/bin/env python3
"""Draws the program's 32 x 32, 16-colour icon and writes it as vesmarin.png
(RGBA) and vesmarin.ico (4 bits per pixel with a transparency mask).
Run from this directory: python3 make_icon.py"""
import struct
import zlib

# The 16 colours of the standard Windows palette.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, GRAY, SILVER, RED, BLUE, WHITE, YELLOW, GREEN = 0, 4, 8, 7, 9, 12, 15, 11, 2
SIZE = 32
CLEAR = None

pixels = [[CLEAR] * SIZE for _ in range(SIZE)]


def fill(x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


# A sheet with a shadow, holding four list lines that grow like 2, 10, 11, 100:
# a red number mark, then a navy name bar.
fill(5, 3, 26, 30, GRAY)
fill(3, 1, 24, 28, BLACK)
fill(4, 2, 23, 27, WHITE)
for row, length in enumerate((5, 8, 11, 14)):
    y = 6 + row * 5
    fill(6, y, 7, y + 2, RED)
    fill(9, y, 9 + length - 1, y + 2, NAVY)
# A green arrow pointing down along the right edge: the order.
fill(27, 5, 28, 22, GREEN)
for step in range(5):
    fill(25 + step, 23 + step, 30 - step, 23 + step, GREEN)


def write_png(path):
    rows = b""
    for row in pixels:
        rows += b"\0" + b"".join(
            bytes(PALETTE[c] + (255,)) if c is not None else b"\0\0\0\0" for c in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_ico(path):
    xor = b""
    mask = b""
    for row in reversed(pixels):  # bottom-up
        for x in range(0, SIZE, 2):
            high, low = (c if c is not None else 0 for c in row[x:x + 2])
            xor += bytes([(high << 4) | low])
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask), 0, 0,
                       16, 0)
    image = info + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4,
                                                          len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + image)


write_png("vesmarin.png")
write_ico("vesmarin.ico")
