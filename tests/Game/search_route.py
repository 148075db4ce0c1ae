#!/usr/bin/env python3
# Searches the recorded flight of a race or rescue level (level<N>-land.txt) with search_flight.py's
# model of the craft: the level's stars and gate centres are waypoints flown in order (a layout's
# "route" lists them, e.g. ["star 0", "gate 0", ...]; otherwise by x), a gate counting only when the
# craft moves its way at the centre, then the model's touch-down on the pad. A layout's "waypoints"
# ([x, y] with a "route" entry "point I"; [x, y, "level"] to pass at that height) add places to pass,
# such as the water behind a victim.
# Usage: search_route.py LEVEL OUTPUT [FIRST [ROUTE]]   (FIRST: the frame the craft first rests on the
# launch, from a plovex trace of the level without input; ROUTE: a JSON file whose keys replace the
# layout's, for flights that skip part of the level on purpose)
import json, math, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import search_flight as sf

# Time limits of the searches: the level table's gold times (Scripts/Game/Settings.cs); on the rescue
# levels more (the silver time or above), as the push the model does not know is fitted afterwards
# (fit_route.py), and level 21, which has no marks, 40 s.
GOLD = {4: 21.1, 8: 36.2, 9: 22.9, 10: 40.0, 11: 41.0, 12: 52.0, 16: 35.0, 17: 28.0, 18: 30.0, 19: 29.0,
        20: 50.0, 21: 40.0}
QUIET = False
# Keeps the beam off speeds where thrust is no longer allowed (a long descent otherwise fills the
# beam with craft that can only fall); a layout's "caution" sets it.
CAUTION = 0.0
SIGN = {"right": (1, 0), "left": (-1, 0), "up": (0, 1), "down": (0, -1)}



def text_of(level, plan, title, first):
    return sf.text_of(level, plan, title, first).replace("Made by search_flight.py", "Made by search_route.py")


def start(lay):
    # Resting on the launch platform, whatever its height (the craft's feet FEET below its centre).
    s = sf.S.copy(START(lay))
    launch = lay["launch"]
    s.y = launch["position"][1] + launch["size"][1] / 2 + getattr(sf, "FEET", 1.5)
    return s


START = sf.start
sf.start = start


def guard_pad(lay):
    # With the layout's "padGuard", the pad's near side (above the cliff it stands on) is terrain to
    # the model, which otherwise flies through it: only the pad's top is a landing.
    if lay.get("padGuard"):
        (x, y), (w, h) = lay["pad"]["position"], lay["pad"]["size"]
        lay["terrain"] = lay["terrain"] + [{"position": [x - w / 2 + 0.25, y - 0.3], "size": [0.5, h - 0.6]}]


def waypoints(lay):
    items = {}
    for i, p in enumerate(lay["stars"]):
        items["star %d" % i] = (tuple(p), None)
    for i, g in enumerate(lay.get("gates", [])):
        items["gate %d" % i] = (tuple(g["position"]), g["direction"])
    for i, p in enumerate(lay.get("waypoints", [])):
        items["point %d" % i] = (tuple(p[:2]), "level" if len(p) > 2 and p[2] == "level" else None)
    route = lay.get("route") or sorted(items, key=lambda k: items[k][0][0])
    return [items[k] for k in route]


def prepare(lay):
    # The model's view of the level (search_flight.py's step reads these): the route's places in order
    # as plain waypoints, none a bomb target, and what crashes the craft.
    guard_pad(lay)
    ways = waypoints(lay)
    lay["stars"] = [list(p) for p, _ in ways]
    lay["waypoints"] = [(p[0], p[1], False) for p, _ in ways]
    lay["obstacles"] = sf.obstacles(lay)
    return ways


def moving_its_way(s, direction, point=None):
    if direction is None:
        return True
    if direction == "level":
        # A point to pass at its height (within 0.5), such as the push of a victim.
        return abs(s.y - point[1]) < 0.5
    sx, sy = SIGN[direction]
    return s.vx * sx + s.vy * sy > 0.3 if sx or sy else True


def search(lay, ways, beam=300, rounds=200, first=None):
    frontier = [first or sf.start(lay)]
    landed = []
    for it in range(rounds):
        nxt = []
        for s in frontier:
            for m in sf.MS:
                for lean in sf.LEANS:
                    n = sf.step_chunk(s, lay, m, lean)
                    if n.dead:
                        continue
                    if any(not moving_its_way(n, ways[k][1], ways[k][0]) for k in range(s.stars, n.stars)):
                        continue
                    if n.down:
                        landed.append(n)
                        continue
                    nxt.append((sf.estimate(lay, n) + CAUTION * max(0.0, math.hypot(n.vx, n.vy) - 7.8), n))
        nxt.sort(key=lambda p: p[0])
        seen, frontier = set(), []
        for c, n in nxt:
            key = (round(n.x * 3), round(n.y * 3), round(n.vx * 2), round(n.vy * 2), round(n.roll / 3), n.stars)
            if key in seen:
                continue
            seen.add(key)
            frontier.append(n)
            if len(frontier) >= beam:
                break
        good = [s for s in landed if sf.landing_ok(lay, s)]
        if it % 5 == 0 or len(frontier) < 20:
            b = frontier[0] if frontier else None
            QUIET or print(it, len(landed), len(good), b and (round(b.x, 2), round(b.y, 2), b.stars), flush=True)
        if good and (not frontier or min(g.down[0] for g in good) <= frontier[0].f):
            break
        if not frontier:
            break
    return sorted((s for s in landed if sf.landing_ok(lay, s)), key=lambda s: s.down[0])


if __name__ == "__main__":
    level, output = int(sys.argv[1]), sys.argv[2]
    if len(sys.argv) > 3:
        sf.FIRST = int(sys.argv[3])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lay = json.load(open(os.path.join(root, "Assets", "Levels", "level%d.json" % level)))
    lay["level"] = level
    if len(sys.argv) > 4:
        lay.update(json.load(open(sys.argv[4])))
    sf.GOLD[level] = GOLD[level]
    # Level 21 flies under the low gravity its goal gives.
    sf.G = lay.get("gravity", sf.G)
    ways = prepare(lay)
    CAUTION = lay.get("caution", 0.0)
    good = search(lay, ways)
    if not good:
        sys.exit("no landing found")
    with open(output, "w") as f:
        f.write(text_of(level, [list(c) for c in good[0].plan],
                           "every star and gate in order, then a slow upright touch-down on the pad's centre",
                           sf.FIRST))
