#!/usr/bin/env python3
# usage: make-icon.py OUTPUT.ico
# Draws the product icon (a white C on a rounded blue square) at 16, 32 and 48 pixels and writes
# it as a Windows icon file: 32-bit BGRA bitmaps with their AND masks, which every Windows
# version shows. The package's uninstall entry shows it.
import math
import struct
import sys

BLUE = (0x2B, 0x5C, 0xA8)
WHITE = (0xFF, 0xFF, 0xFF)


def coverage(inside, x, y, samples=4):
    """The share of pixel (x, y) that inside() covers, from samples x samples points."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def pixel(size, x, y):
    """(red, green, blue, alpha) of one pixel, y counted from the top."""
    corner = size * 0.2

    def in_square(px, py):
        dx = max(corner - px, px - (size - corner), 0)
        dy = max(corner - py, py - (size - corner), 0)
        return dx * dx + dy * dy <= corner * corner

    def in_letter(px, py):
        cx = cy = size / 2
        r = math.hypot(px - cx, py - cy)
        if not size * 0.2 <= r <= size * 0.36:
            return False
        return abs(math.degrees(math.atan2(py - cy, px - cx))) > 45  # open to the right

    square = coverage(in_square, x, y)
    letter = coverage(in_letter, x, y)
    colour = tuple(round(b + (w - b) * letter) for b, w in zip(BLUE, WHITE))
    return colour + (round(255 * square),)


def bitmap(size):
    """The icon image: BITMAPINFOHEADER (double height: colour plus mask), pixels, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in reversed(range(size)):  # bottom-up
        row = bytearray(mask_row)
        for x in range(size):
            red, green, blue, alpha = pixel(size, x, y)
            pixels += bytes((blue, green, red, alpha))
            if alpha == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(pixels) + bytes(mask)


def icon(sizes):
    images = [bitmap(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon([16, 32, 48]))
