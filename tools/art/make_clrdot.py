#!/usr/bin/env python3
"""Writes the clear-dot GIF: a 1 x 1 transparent picture of exactly 807 bytes.

The URL blocker answers blocked images with this file, so its bytes are fixed: a full
256-colour global table (colour 0 a slate blue, the rest white), a graphic control extension
that makes colour 0 transparent, and a single pixel of colour 0.

Usage: make_clrdot.py [output]   (default: resources/images/clrdot.gif of the source tree)
"""
import os
import struct
import sys


def clear_dot_bytes():
    out = bytearray()
    out += b"GIF89a"
    # Logical screen: 1 x 1, global table of 2^(7+1) entries, 8 bits of colour resolution.
    out += struct.pack("<HHBBB", 1, 1, 0xF7, 0, 0)
    out += bytes((0x63, 0x63, 0x9C))
    out += bytes((0xFF, 0xFF, 0xFF)) * 255
    # Graphic control extension: transparency on, no delay, transparent index 0.
    out += bytes((0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00))
    # Image descriptor at (0, 0), 1 x 1, no local table.
    out += bytes((0x2C,)) + struct.pack("<HHHHB", 0, 0, 1, 1, 0)
    # LZW data: minimum code size 8, one sub-block (clear, index 0, end), terminator.
    out += bytes((0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00))
    out += bytes((0x3B,))
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "resources", "images", "clrdot.gif")
    target = sys.argv[1] if len(sys.argv) > 1 else default
    data = clear_dot_bytes()
    assert len(data) == 807, len(data)
    with open(target, "wb") as f:
        f.write(data)
    print("%s: %d bytes" % (os.path.normpath(target), len(data)))


if __name__ == "__main__":
    main()
