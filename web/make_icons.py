#!/usr/bin/env python3
"""The site's icons (the manifest's and the tab's): the middle of a program's screenshot, shown
4:3 as the page shows it (a screen pixel is 1.2 times as tall as wide), sharp, at each size.

    make_icons.py SCREENSHOT.png FOLDER     writes FOLDER/icon-192.png and FOLDER/icon-512.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from indexed_png import decode_indexed_png, encode_rgb_png  # noqa: E402

SIZES = (192, 512)
# A square of the 4:3 picture: 180 screen pixels wide and 150 tall (150 * 1.2 = 180).
LEFT, TOP, WIDE, TALL = 70, 25, 180, 150


def icon(indices, palette, width, size):
    out = bytearray()
    for j in range(size):
        row = (TOP + j * TALL // size) * width
        for i in range(size):
            out += bytes(palette[indices[row + LEFT + i * WIDE // size]])
    return encode_rgb_png(bytes(out), size, size)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    with open(sys.argv[1], "rb") as f:
        indices, palette, width, height = decode_indexed_png(f.read())
    if (width, height) != (320, 200):
        sys.exit(f"{sys.argv[1]}: {width}x{height}, not a 320x200 screenshot")
    for size in SIZES:
        with open(os.path.join(sys.argv[2], f"icon-{size}.png"), "wb") as f:
            f.write(icon(indices, palette, width, size))


if __name__ == "__main__":
    main()
