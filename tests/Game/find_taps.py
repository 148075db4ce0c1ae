#!/usr/bin/env python3
# Finds where the buttons of a menu screen land: plays a flow of compose_flows.py up to its end, then
# taps one point of a grid over the 960x640 view per run (deterministic headless --fixed-dt runs of the
# play copy) and groups the points by what the tap produced: the scenes loaded after it and the fields
# of the screen state that changed. Prints each outcome with the box and centre of its points.
# Usage: find_taps.py PLOVEX BUNDLE FLOW [STEP [X0,Y0,X1,Y1]]
#   FLOW  a flow name of compose_flows.py, or "start" for the first launch's main menu
import concurrent.futures, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compose_flows, playlog

plovex, bundle, flow = sys.argv[1], sys.argv[2], sys.argv[3]
step = int(sys.argv[4]) if len(sys.argv) > 4 else 40
x0, y0, x1, y1 = map(int, sys.argv[5].split(",")) if len(sys.argv) > 5 else (0, 0, 960, 640)

steps = [] if flow == "start" else compose_flows.FLOWS[flow]
composer = compose_flows.Composer(plovex, bundle, steps)
prefix = composer.compose()
at = composer.anchor + compose_flows.SETTLE
before = playlog.run(plovex, bundle, composer.text(at + 20), at + 20)


def outcome(point):
    x, y = point
    events = composer.events + [(at, "touch began 1 %d %d" % (x, y)), (at + 2, "touch ended 1 %d %d" % (x, y))]
    after = playlog.run(plovex, bundle, composer.text(at + 20, events), at + 20)
    loads = tuple(s for f, s in after.loads if f > at)
    state = after.screen_at(at + 19)
    base = before.screen_at(at + 19)
    changed = ()
    if state and base:
        changed = tuple(sorted((k, v) for k, v in state[3].items() if base[3].get(k) != v))
    return loads, (state[2] if state else None), changed


points = [(x, y) for y in range(y0 + step // 2, y1, step) for x in range(x0 + step // 2, x1, step)]
with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
    results = list(pool.map(outcome, points))
groups = {}
for point, result in zip(points, results):
    groups.setdefault(result, []).append(point)
for result, members in sorted(groups.items(), key=lambda g: -len(g[1])):
    xs, ys = [p[0] for p in members], [p[1] for p in members]
    print("%4d points x %d..%d y %d..%d centre %d,%d: loads %s screen %s changed %s" % (
        len(members), min(xs), max(xs), min(ys), max(ys), sum(xs) // len(xs), sum(ys) // len(ys), result[0],
        result[1], " ".join("%s=%s" % kv for kv in result[2])))
