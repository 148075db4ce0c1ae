#!/usr/bin/env python3
# Writes two variants of a bomb level's searched flight (level<N>-land.txt): the same flight without its
# bomb drops, the device held level for the touch-down (level<N>-no-bombs.txt: it lands with every
# target standing and stays on the pad), and the same flight with all
# ten bombs dropped during the climb after take-off, where they burst on the ground (level<N>-bombs-spent.txt:
# it reaches the pad with targets standing and no bombs). Bombs do not touch the craft, so the flight
# itself is the same. When the course takes an achievement trigger, a third variant
# (level<N>-award-crash.txt) flies the course until just past the trigger and then thrusts straight up
# until the craft crashes into what is above it.
# The checks fly level 5's first two variants and level 6's third (FlightTests.cpp).
# Usage: make_bomb_variants.py LEVEL
import json, math, os, re, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import search_flight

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

layout = json.load(open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "Assets", "Levels", "level%d.json" % level)))
route = [a for a in layout.get("achievements", []) if a.get("route")]
if route:
    layout["level"] = level
    layout["waypoints"] = search_flight.waypoints(layout)
    layout["obstacles"] = search_flight.obstacles(layout)
    plan = json.loads(re.search(r"# plan (.*)", "\n".join(head)).group(1))
    past = route[0]["position"][0] + 1.0
    state, kept = search_flight.start(layout), []
    for chunk in plan:
        kept.append(chunk)
        state = search_flight.step_chunk(state, layout, chunk[1], chunk[2], chunk[0])
        if state.x > past:
            break
    crash = kept + [[6, 6, 0.0]] * 20
    text = search_flight.text_of(level, crash, "the course until just past the achievement trigger, then straight up into what is above",
                                 drops=[f for f in state.drops])
    with open(os.path.join(HERE, "level%d-award-crash.txt" % level), "w") as f:
        f.write(note + "the course past the achievement trigger, then thrust held.\n" + text)
