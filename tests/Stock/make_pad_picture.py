#!/usr/bin/env python3
# Draws the touch-joystick pad picture (a light disc with a darker rim on transparency) as an 8-bit
# RGBA PNG with fixed zlib settings and no time chunk, so every run writes the same bytes.
# Usage: make_pad_picture.py OUTPUT.png
import struct
import sys
import zlib

SIDE = 32


def png_bytes(width, height, pixels):
    rows = b"".join(b"\x00" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p)
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def pad_pixels():
    centre = (SIDE - 1) / 2.0
    pixels = []
    for y in range(SIDE):
        for x in range(SIDE):
            distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if distance > centre:
                pixels.append((0, 0, 0, 0))
            elif distance > centre - 2:
                pixels.append((60, 60, 70, 255))
            else:
                pixels.append((200, 200, 210, 160))
    return pixels


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(png_bytes(SIDE, SIDE, pad_pixels()))
