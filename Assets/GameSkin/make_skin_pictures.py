#!/usr/bin/env python3
# Draws the built-in GUI skin's small nine-slice pictures into <output>/GameSkin/*.png. Every picture is
# made from a few rules (a one-pixel edge with cut corners around a vertically shaded fill, marks for
# the toggles and slider thumbs), written as 8-bit RGBA PNGs with fixed zlib
# settings and no time chunk, so every run writes the same bytes.
import os
import struct
import sys
import zlib


def png_bytes(width, height, pixels):
    rows = b"".join(b"\x00" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p)
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def frame(width, height, fill, edge, box=None, shade=24):
    """A framed panel. `box` = (w, h) limits the frame to the top-left w x h pixels (the rest stays
    transparent), for pictures whose right and bottom strips must stretch as nothing."""
    bw, bh = box if box else (width, height)
    pixels = []
    for y in range(height):
        for x in range(width):
            if x >= bw or y >= bh:
                pixels.append((0, 0, 0, 0))
                continue
            corner = (x in (0, bw - 1)) and (y in (0, bh - 1))
            ring = x in (0, bw - 1) or y in (0, bh - 1)
            if corner:
                pixels.append((0, 0, 0, 0))
            elif ring:
                pixels.append(edge)
            else:
                # Lighter towards the top.
                k = shade * (bh - 1 - y) // max(1, bh - 1) - shade // 2
                r, g, b, a = fill
                pixels.append((clamp(r + k), clamp(g + k), clamp(b + k), a))
    return pixels


def clamp(v):
    return max(0, min(255, v))


def mark(pixels, width, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y * width + x] = colour


GREY_EDGE = (24, 24, 24, 255)
WHITE = (235, 235, 235, 255)


def pictures():
    out = {}
    out["box.png"] = (12, 12, frame(12, 12, (46, 46, 52, 210), (110, 110, 120, 230)))
    out["button.png"] = (12, 12, frame(12, 12, (112, 112, 118, 255), GREY_EDGE))
    out["button hover.png"] = (12, 12, frame(12, 12, (146, 146, 154, 255), GREY_EDGE))
    out["button active.png"] = (12, 12, frame(12, 12, (68, 68, 74, 255), GREY_EDGE, shade=-24))
    out["button on.png"] = (12, 12, frame(12, 12, (64, 98, 160, 255), GREY_EDGE))
    out["button on hover.png"] = (12, 12, frame(12, 12, (88, 126, 196, 255), GREY_EDGE))
    # Toggles: a 14 x 14 check box in a 16 x 16 picture whose last two columns and rows are clear.
    for name, fill in (("toggle.png", (64, 64, 70, 255)), ("toggle hover.png", (96, 96, 104, 255)),
                       ("toggle active.png", (40, 40, 44, 255))):
        out[name] = (16, 16, frame(16, 16, fill, GREY_EDGE, box=(14, 14)))
    for name, fill in (("toggle on.png", (64, 64, 70, 255)), ("toggle on hover.png", (96, 96, 104, 255)),
                       ("toggle on active.png", (40, 40, 44, 255))):
        pixels = frame(16, 16, fill, GREY_EDGE, box=(14, 14))
        mark(pixels, 16, 4, 4, 10, 10, WHITE)
        out[name] = (16, 16, pixels)
    out["textfield.png"] = (12, 12, frame(12, 12, (22, 22, 26, 235), (96, 96, 104, 255), shade=0))
    out["textfield hover.png"] = (12, 12, frame(12, 12, (30, 30, 36, 235), (130, 130, 140, 255), shade=0))
    out["textfield on.png"] = (12, 12, frame(12, 12, (22, 22, 26, 235), (110, 150, 220, 255), shade=0))
    out["window.png"] = (16, 24, frame(16, 24, (50, 50, 56, 235), (120, 120, 128, 255)))
    out["window on.png"] = (16, 24, frame(16, 24, (58, 58, 66, 245), (150, 150, 160, 255)))
    out["horizontal scrollbar.png"] = (12, 12, frame(12, 12, (36, 36, 40, 200), (80, 80, 86, 220), shade=0))
    out["horizontal scrollbar thumb.png"] = (12, 12, frame(12, 12, (120, 120, 128, 255), GREY_EDGE))
    out["vertical scrollbar.png"] = (12, 12, frame(12, 12, (36, 36, 40, 200), (80, 80, 86, 220), shade=0))
    out["vertical scrollbar thumb.png"] = (12, 12, frame(12, 12, (120, 120, 128, 255), GREY_EDGE))
    out["horizontalslider.png"] = (12, 6, frame(12, 6, (30, 30, 34, 230), (90, 90, 96, 255), shade=0))
    out["verticalslider.png"] = (6, 12, frame(6, 12, (30, 30, 34, 230), (90, 90, 96, 255), shade=0))
    for name, fill in (("slider thumb.png", (150, 150, 158, 255)), ("slidert humb hover.png", (180, 180, 190, 255)),
                       ("slider thumb active.png", (110, 110, 118, 255))):
        out[name] = (10, 12, frame(10, 12, fill, GREY_EDGE))
    return out


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_skin_pictures.py OUTPUT_FOLDER\n")
        return 2
    folder = os.path.join(sys.argv[1], "GameSkin")
    os.makedirs(folder, exist_ok=True)
    made = pictures()
    assert len(made) == 26
    for name, (width, height, pixels) in sorted(made.items()):
        data = png_bytes(width, height, pixels)
        path = os.path.join(folder, name)
        # Leave an identical file untouched, so its time stamp does not trigger rebuilds.
        if os.path.exists(path):
            with open(path, "rb") as existing:
                if existing.read() == data:
                    continue
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
