#!/usr/bin/env python3
"""Draws the activity logo: the Brisklet mark whose orange quarter runs round the bowl.

Writes resources/images/logo/anim.gif (22 x 22) and anim@2x.gif (44 x 44), opaque, 16 frames,
looping. Frame 0 is the mark at rest, as the still application icon shows it.

Usage: make_logo.py [output folder]
"""
import os
import sys

import raster

TEAL = (0x0E, 0x7C, 0x86)
WHITE = (0xFF, 0xFF, 0xFF)
ORANGE = (0xF3, 0x9C, 0x24)
PALETTE_BASE = (TEAL, WHITE, ORANGE)
FRAMES = 16
DELAY_CS = 6
SIZE = 22
DESIGN = 16.0  # the drawing is made on the 16-unit grid of the small application icon


def frame_layers(step):
    start = (step * 360.0 / FRAMES) % 360.0
    # Small-icon geometry, moved a little left so the mark sits in the middle of the tile.
    dx = -0.3
    stem = raster.rounded_rect(3.5 + dx, 2.5, 6.0 + dx, 13.5, 1.25)
    bowl = raster.ring(9.0 + dx, 9.5, 3.0, 2.2)
    spark = raster.ring_arc(9.0 + dx, 9.5, 3.0, 2.2, start, 90.0)
    return [(1, bowl), (2, spark), (1, stem)]


def palette_and_index():
    """Every mix of the three colours a 4 x 4 sample grid can produce (153 colours)."""
    n = raster.SUB * raster.SUB
    combos = [(a, b, n - a - b) for a in range(n + 1) for b in range(n + 1 - a)]
    palette = [raster.mix(c, PALETTE_BASE) for c in combos]
    return palette, {c: i for i, c in enumerate(combos)}


def make(size):
    palette, index = palette_and_index()
    frames = []
    for step in range(FRAMES):
        rows = raster.render(size, size, DESIGN / size, frame_layers(step), 0)
        frames.append([index[counts] for row in rows for counts in row])
    return raster.animated_gif(size, size, palette, frames, DELAY_CS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "resources", "images", "logo")
    os.makedirs(folder, exist_ok=True)
    for name, size in (("anim.gif", SIZE), ("anim@2x.gif", SIZE * 2)):
        path = os.path.join(folder, name)
        data = make(size)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (os.path.normpath(path), len(data)))


if __name__ == "__main__":
    main()
