#!/usr/bin/env python3
"""Synthesises the blocked-popup sound: a short, soft buzz (16-bit mono, 22050 Hz, 0.3 s).

A low square-ish tone (a few odd harmonics of 140 Hz) with a slight downward glide, a quick
attack and a smooth release, so it is noticeable without being harsh.

Usage: make_buzz.py [output]   (default: resources/sounds/buzz.wav of the source tree)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
SECONDS = 0.3
BASE_HZ = 140.0
GLIDE_HZ = 20.0  # the pitch falls by this much over the sound
HARMONICS = ((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14), (9, 0.11))
PEAK = 0.6  # of full scale


def envelope(t):
    attack, release = 0.008, 0.12
    if t < attack:
        return t / attack
    if t > SECONDS - release:
        x = (SECONDS - t) / release
        return max(0.0, x * x)
    return 1.0


def samples():
    count = int(RATE * SECONDS)
    norm = sum(a for _, a in HARMONICS)
    phase = 0.0
    for n in range(count):
        t = n / RATE
        freq = BASE_HZ - GLIDE_HZ * (t / SECONDS)
        phase += 2.0 * math.pi * freq / RATE
        value = sum(a * math.sin(k * phase) for k, a in HARMONICS) / norm
        yield int(round(32767 * PEAK * envelope(t) * value))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "resources", "sounds", "buzz.wav")
    target = sys.argv[1] if len(sys.argv) > 1 else default
    frames = b"".join(struct.pack("<h", s) for s in samples())
    with wave.open(target, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print("%s: %d frames" % (os.path.normpath(target), len(frames) // 2))


if __name__ == "__main__":
    main()
