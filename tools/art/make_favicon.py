#!/usr/bin/env python3
"""Draws the demo DMS site icon: a navy tile with a white "D" (16 x 16 .ico, 32-bit).

Usage: make_favicon.py [output]   (default: tools/demo-dms/site/favicon.ico)
"""
import math
import os
import sys

import raster

NAVY = (0x23, 0x39, 0x5D)
WHITE = (0xFF, 0xFF, 0xFF)
AMBER = (0xF5, 0xB8, 0x2E)
SIZE = 16


def d_shape(x, y):
    # Stem plus a half ring on its right: the letter D.
    if 4.0 <= x <= 6.2 and 3.5 <= y <= 12.5:
        return True
    if x >= 5.0 and y >= 3.5 and y <= 12.5:
        d = math.hypot(x - 7.0, y - 8.0)
        if x >= 7.0:
            return 3.4 <= d <= 4.5
        return (3.5 <= y <= 4.6) or (11.4 <= y <= 12.5)
    return False


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "demo-dms", "site", "favicon.ico")
    target = sys.argv[1] if len(sys.argv) > 1 else default
    tile = raster.rounded_rect(0.5, 0.5, 15.5, 15.5, 3.0)
    underline = raster.rounded_rect(3.5, 13.6, 12.5, 14.6, 0.5)
    layers = [(1, tile), (2, d_shape), (3, underline)]
    colours = [None, NAVY, WHITE, AMBER]
    rows = raster.render(SIZE, SIZE, 1.0, layers, 0)
    rgba = []
    for row in rows:
        out = []
        for counts in row:
            covered = sum(counts[1:])
            if covered == 0:
                out.append((0, 0, 0, 0))
                continue
            rgb = tuple(int(round(sum(counts[i] * colours[i][ch] for i in range(1, 4)) / covered))
                        for ch in range(3))
            out.append(rgb + (int(round(255 * covered / float(sum(counts)))),))
        rgba.append(out)
    data = raster.ico_32bit(SIZE, rgba)
    with open(target, "wb") as f:
        f.write(data)
    print("%s: %d bytes" % (os.path.normpath(target), len(data)))


if __name__ == "__main__":
    main()
