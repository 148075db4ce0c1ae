#!/usr/bin/env python3
# Writes two variants of a bomb level's searched flight (level<N>-land.txt): the same flight without its
# bomb drops, the device held level for the touch-down (level<N>-no-bombs.txt: it lands with every
# target standing and stays on the pad), and the same flight with all
# ten bombs dropped during the climb after take-off, where they burst on the ground (level<N>-bombs-spent.txt:
# it reaches the pad with targets standing and no bombs). Bombs do not touch the craft, so the flight
# itself is the same.
# Usage: make_bomb_variants.py LEVEL
import os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
DROP = "touch %s 2 200 320"
SPENT_FRAMES = range(20, 60, 4)  # ten taps of one frame each


def records(path):
    # (frame, record) in order, and the comment lines before the first frame.
    head, events, frame = [], [], None
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("frame "):
            frame = int(line.split()[1])
        elif frame is None:
            head.append(line)
        elif line:
            events.append((frame, line))
    return head, events


def write(path, head, events):
    lines, current = list(head), None
    for frame, record in sorted(events, key=lambda e: e[0]):
        if frame != current:
            lines.append("frame %d" % frame)
            current = frame
        lines.append(record)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


level = int(sys.argv[1])
head, events = records(os.path.join(HERE, "level%d-land.txt" % level))
flight = [(f, r) for f, r in events if r not in (DROP % "began", DROP % "ended")]
# Held level from shortly before the touch-down on: a craft left standing on the pad does not walk off.
flight.append((max(f for f, r in events) + 8, "accel 0 0.000000 -1.000000"))
note = "# Made by make_bomb_variants.py from level%d-land.txt: " % level
write(os.path.join(HERE, "level%d-no-bombs.txt" % level), [note + "the flight without its bomb drops."] + head, flight)
spent = flight + [(f, DROP % "began") for f in SPENT_FRAMES] + [(f + 1, DROP % "ended") for f in SPENT_FRAMES]
write(os.path.join(HERE, "level%d-bombs-spent.txt" % level),
      [note + "all ten bombs dropped in the climb after take-off."] + head, spent)
