"""A tiny supersampling rasteriser and GIF/ICO writers (python3 standard library only).

Shapes are predicates on a point in picture units; a pixel's colour is the average of the
colours its sub-samples land on, which gives clean anti-aliased edges without any imaging
library. Used by the logo animation and the demo DMS favicon scripts.
"""
import math
import struct

SUB = 4  # sub-samples per pixel along each axis


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring(cx, cy, radius, width):
    inner, outer = radius - width / 2.0, radius + width / 2.0

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return inner <= d <= outer
    return inside


def ring_arc(cx, cy, radius, width, start_deg, sweep_deg):
    """Part of a ring; angles clockwise from twelve o'clock."""
    full = ring(cx, cy, radius, width)

    def inside(x, y):
        if not full(x, y):
            return False
        a = math.degrees(math.atan2(x - cx, -(y - cy))) % 360.0
        return (a - start_deg) % 360.0 <= sweep_deg
    return inside


def render(width, height, scale, layers, background):
    """Returns rows of per-pixel sample counts: a tuple with one count per colour index.

    layers: list of (colour index, predicate), painted in order (later on top);
    background: the colour index of samples no layer covers; scale: picture units per pixel.
    """
    colours = 1 + max([background] + [c for c, _ in layers])
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            counts = [0] * colours
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) * scale
                    y = (py + (sy + 0.5) / SUB) * scale
                    hit = background
                    for colour, pred in layers:
                        if pred(x, y):
                            hit = colour
                    counts[hit] += 1
            row.append(tuple(counts))
        rows.append(row)
    return rows


def mix(counts, palette):
    total = float(sum(counts))
    return tuple(int(round(sum(n * palette[i][ch] for i, n in enumerate(counts)) / total))
                 for ch in range(len(palette[0])))


# --- GIF -----------------------------------------------------------------------------------

def lzw_compress(indices, min_code_size=8):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc, nbits = 0, 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            # The decoder adds each entry one code later, so it widens one code later too.
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = k
    emit(prefix, size)
    emit(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def animated_gif(width, height, palette, frames, delay_cs):
    """palette: up to 256 RGB tuples; frames: lists of row-major colour indices."""
    assert len(palette) <= 256
    table = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    # Loop for ever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        assert len(pixels) == width * height
        out += b"\x21\xF9\x04" + struct.pack("<BHB", 0x04, delay_cs, 0) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += b"\x08" + sub_blocks(lzw_compress(pixels, 8))
    out += b"\x3B"
    return bytes(out)


# --- ICO -----------------------------------------------------------------------------------

def ico_32bit(size, rgba_rows):
    """A single-image .ico file (32-bit BMP with an all-clear AND mask)."""
    xor = bytearray()
    for row in reversed(rgba_rows):  # BMP rows run bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    image = header + bytes(xor) + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image
