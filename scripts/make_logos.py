#!/usr/bin/env python3
"""Draws the program's two built-in logo bands and writes them as 4-bit
RLE4 BMP files: 2550 x 200 pixels, one in black on white and one in colour.

    scripts/make_logos.py src/resources

The artwork is ours: block letters of the program's name, a small chart
circle and a swept response with a resonance dip, over a thin rule.
"""
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 2550, 200

# 16-entry colour tables as (red, green, blue).
MONO_PALETTE = [(255, 255, 255), (0, 0, 0)] + [(0, 0, 0)] * 14
COLOUR_PALETTE = [(255, 255, 255), (0, 0, 0), (20, 50, 140), (0, 130, 140),
                  (200, 30, 30), (200, 200, 200)] + [(0, 0, 0)] * 10
WHITE, BLACK, BLUE, TEAL, RED, GREY = range(6)

GLYPHS = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}


class Canvas:
    def __init__(self):
        self.rows = [[WHITE] * WIDTH for _ in range(HEIGHT)]

    def dot(self, x, y, colour, radius=0):
        for dy in range(-radius, radius + 1):
            for dx in range(-radius, radius + 1):
                if dx * dx + dy * dy <= radius * radius:
                    px, py = int(round(x)) + dx, int(round(y)) + dy
                    if 0 <= px < WIDTH and 0 <= py < HEIGHT:
                        self.rows[py][px] = colour

    def box(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, HEIGHT)):
            row = self.rows[y]
            for x in range(max(x0, 0), min(x1, WIDTH)):
                row[x] = colour

    def line(self, x0, y0, x1, y1, colour, radius):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(steps + 1):
            t = i / steps
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, colour, radius)

    def circle(self, cx, cy, r, colour, radius):
        import math
        steps = int(2 * math.pi * r) + 1
        for i in range(steps):
            a = 2 * math.pi * i / steps
            self.dot(cx + r * math.cos(a), cy + r * math.sin(a), colour, radius)


def draw(colour):
    ink = lambda c: c if colour else BLACK
    c = Canvas()
    # The name in block letters.
    cell, x = 22, 40
    for letter in "QUELIX":
        for gy, row in enumerate(GLYPHS[letter]):
            for gx, bit in enumerate(row):
                if bit == "#":
                    c.box(x + gx * cell, 23 + gy * cell, x + (gx + 1) * cell, 23 + (gy + 1) * cell, ink(BLUE))
        x += 6 * cell
    # A chart circle with its resistance circle and real axis.
    c.circle(950, 100, 80, ink(TEAL), 3)
    c.circle(990, 100, 40, ink(TEAL), 2)
    c.line(870, 100, 1030, 100, ink(TEAL), 2)
    # A grid behind the response, in the colour band only.
    if colour:
        for gx in range(1080, 2520, 144):
            c.line(gx, 30, gx, 180, GREY, 0)
        for gy in (30, 80, 130, 180):
            c.line(1080, gy, 2520, gy, GREY, 0)
    # The swept response: flat, with a resonance dip.
    previous = None
    for px in range(1080, 2521, 2):
        py = 50 + 125 / (1 + ((px - 1800) / 55.0) ** 2)
        if previous:
            c.line(previous[0], previous[1], px, py, ink(RED), 3)
        previous = (px, py)
    c.box(0, 194, WIDTH, 200, ink(BLUE))
    return c.rows


def rle4(rows):
    """RLE4 codes of the rows, bottom row first: runs of one colour only."""
    out = bytearray()
    for row in reversed(rows):
        x = 0
        while x < WIDTH:
            n = 1
            while x + n < WIDTH and n < 255 and row[x + n] == row[x]:
                n += 1
            out += bytes((n, row[x] << 4 | row[x]))
            x += n
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"  # the last end of line becomes the end of the bitmap
    return bytes(out)


def bmp(rows, palette):
    codes = rle4(rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(codes), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 2, len(codes), 2835, 2835, 16, 16)
    return header + info + table + codes


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    (out / "logo_mono.bmp").write_bytes(bmp(draw(False), MONO_PALETTE))
    (out / "logo_colour.bmp").write_bytes(bmp(draw(True), COLOUR_PALETTE))


if __name__ == "__main__":
    main()
