#!/usr/bin/env python3
# Draws the GUI text check's grid font: a 64 x 64 picture of 4 x 4 cells of 16 x 16 pixels, row by row
# from the top left, holding the characters '0' to '?' (the font's first character is '0'). The digits
# are 3 x 5 pixel shapes drawn twice as large; the six cells after '9' hold a plain outline. White
# where drawn and transparent elsewhere (the font's material takes its colour from "_Color").
#
#   make_grid_font.py OUTFILE.png
#
# Pure Python (zlib): the same bytes every run.
import struct
import sys
import zlib

CELL = 16
COUNT = 4
SIZE = CELL * COUNT

DIGITS = [
    ["###", "#.#", "#.#", "#.#", "###"],  # 0
    [".#.", "##.", ".#.", ".#.", "###"],  # 1
    ["###", "..#", "###", "#..", "###"],  # 2
    ["###", "..#", ".##", "..#", "###"],  # 3
    ["#.#", "#.#", "###", "..#", "..#"],  # 4
    ["###", "#..", "###", "..#", "###"],  # 5
    ["###", "#..", "###", "#.#", "###"],  # 6
    ["###", "..#", ".#.", ".#.", ".#."],  # 7
    ["###", "#.#", "###", "#.#", "###"],  # 8
    ["###", "#.#", "###", "..#", "###"],  # 9
]


def draw():
    alpha = [[0] * SIZE for _ in range(SIZE)]
    for cell in range(COUNT * COUNT):
        left, top = (cell % COUNT) * CELL, (cell // COUNT) * CELL
        if cell < len(DIGITS):
            # 6 x 10 pixels, 5 from the cell's left and 3 from its top.
            for row, line in enumerate(DIGITS[cell]):
                for column, mark in enumerate(line):
                    if mark == "#":
                        for dy in range(2):
                            for dx in range(2):
                                alpha[top + 3 + row * 2 + dy][left + 5 + column * 2 + dx] = 255
        else:
            for i in range(2, CELL - 2):
                for x, y in ((left + i, top + 2), (left + i, top + CELL - 3), (left + 2, top + i),
                             (left + CELL - 3, top + i)):
                    alpha[y][x] = 255
    return alpha


def png(alpha):
    raw = b"".join(b"\0" + b"".join(bytes((255, 255, 255, a)) for a in row) for row in alpha)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_grid_font.py OUTFILE.png")
    with open(sys.argv[1], "wb") as out:
        out.write(png(draw()))
