"""Independent decoder for the image tests: compares pictures with Pillow.

Usage:
  pil_compare.py check
  pil_compare.py compare KIND ORIGINAL OURS [KIND ORIGINAL OURS ...]
  pil_compare.py describe FILE

compare prints one line per pair: "OK name", "DIFF name detail" or
"SKIP name reason" (Pillow cannot decode the original). KIND says how the
original is to be seen: "png" as our PNG reader shows it (alpha composited
over grey 64, palette and 8/16-bit transparency ignored, 16-bit samples cut
to their high byte), "plain" as Pillow shows it in RGB, "magick" as
ImageMagick converts it to RGB.
describe prints the format, mode, size and JFIF density of one file.
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

BACKGROUND = 64


def composite(c, a):
    if a == 255:
        return c
    if a == 0:
        return BACKGROUND
    t = c * a + BACKGROUND * (255 - a) + 128
    return (t + t // 256) // 256


def png_header(path):
    with open(path, "rb") as f:
        head = f.read(33)
    width, height, depth, colour_type = struct.unpack(">IIBB", head[16:26])
    return depth, colour_type


def png_as_loaded(path):
    depth, colour_type = png_header(path)
    im = Image.open(path)
    im.load()
    if colour_type in (4, 6):  # grey or RGB with alpha
        rgba = im.convert("RGBA")
        pixels = [composite(c, a) for r, g, b, a in rgba.getdata() for c in (r, g, b)]
        return bytes(pixels), im.size
    if colour_type == 0 and depth == 16:
        return bytes(v >> 8 for v in im.getdata() for _ in range(3)), im.size
    if colour_type == 0 and depth < 8 and "transparency" in im.info:
        key = im.info["transparency"]
        if im.mode != "1":  # Pillow gives 1-bit keys already scaled
            key *= 255 // ((1 << depth) - 1)
        grey = im.convert("L")
        return bytes(BACKGROUND if v == key else v for v in grey.getdata() for _ in range(3)), im.size
    return im.convert("RGB").tobytes(), im.size


def plain(path):
    im = Image.open(path)
    im.load()
    return im.convert("RGB").tobytes(), im.size


def through_imagemagick(path):
    # Pillow misreads odd RLE4 runs; ImageMagick reads them as published.
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "picture.png")
        subprocess.run(["convert", path, "PNG24:" + out], check=True, capture_output=True)
        return plain(out)


def compare(kind, original, ours):
    try:
        readers = {"png": png_as_loaded, "plain": plain, "magick": through_imagemagick}
        want, size = readers[kind](original)
    except Exception as e:  # Pillow refuses the file: nothing to compare
        return "SKIP %s %s" % (original, type(e).__name__)
    got, got_size = plain(ours)
    if got_size != size:
        return "DIFF %s size %s, ours %s" % (original, size, got_size)
    if want != got:
        i = next(i for i in range(len(want)) if want[i] != got[i]) // 3
        return "DIFF %s pixel %d,%d %s, ours %s" % (
            original, i % size[0], i // size[0], tuple(want[3 * i:3 * i + 3]), tuple(got[3 * i:3 * i + 3]))
    return "OK %s" % original


def describe(path):
    im = Image.open(path)
    im.load()
    density = im.info.get("jfif_density", "")
    unit = im.info.get("jfif_unit", "")
    print(im.format, im.mode, "%dx%d" % im.size, unit, density)


def main(argv):
    if argv[1] == "check":
        print("ok")
    elif argv[1] == "compare":
        rest = argv[2:]
        for i in range(0, len(rest) - 2, 3):
            print(compare(rest[i], rest[i + 1], rest[i + 2]), flush=True)
    elif argv[1] == "describe":
        describe(argv[2])


if __name__ == "__main__":
    main(sys.argv)
