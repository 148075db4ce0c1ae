# Writes a four-channel tracker module ("M.K." layout): one looped sine sample played as a
# short melody on one pattern, then the song ends.
import math
import struct
import sys

sample = bytes((int(96 * math.sin(2 * math.pi * i / 32)) & 0xFF) for i in range(32))
name = b"quelt test tune".ljust(20, b"\0")
instruments = struct.pack(">22sHBBHH", b"sine".ljust(22, b"\0"), len(sample) // 2, 0, 64, 0, len(sample) // 2)
instruments += b"".join(struct.pack(">22sHBBHH", bytes(22), 0, 0, 0, 0, 1) for _ in range(30))
header = name + instruments + bytes([1, 127]) + bytes(128) + b"M.K."


def note(period=0, instrument=0, effect=0, parameter=0):
    return bytes([(instrument & 0xF0) | (period >> 8), period & 0xFF, ((instrument & 0x0F) << 4) | effect, parameter])


periods = [428, 381, 339, 320]
rows = []
for row in range(64):
    cells = [note() for _ in range(4)]
    if row == 0:
        cells[3] = note(effect=0xF, parameter=3)   # three ticks a row
    if row % 4 == 0 and row < 16:
        cells[0] = note(periods[row // 4], 1)
    if row == 15:
        cells[3] = note(effect=0xD)   # pattern break: the song ends
    rows.append(b"".join(cells))
with open(sys.argv[1], "wb") as f:
    f.write(header + b"".join(rows) + sample)
