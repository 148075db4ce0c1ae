#!/usr/bin/env python3
# Searches the recorded flights of the game's levels 1 to 3 (level<N>-land.txt): a beam search over
# chunks of 6 frames (thrust frames, lean) in a model of the craft that matches plovex's --fixed-dt
# runs of the test copy (physics at 0.02 s after each frame's Update, the touch's end frame still
# thrusting, thrust kept below the 9 u/s drag threshold, velocity change applied in the next step),
# for every star in order and a nearly upright touch-down whose first contact, the lowest point of the
# craft's capsule (under its centre when upright), lies on the pad's centre. The result was then checked against plovex (FlightTests.cpp plays it).
# Usage: search_flight.py LEVEL OUTPUT   (the layout is read from Assets/Levels/level<LEVEL>.json)
# Runs no plovex itself; check a flight with
#   QUELT_TEST_LEVEL=N plovex --headless --fixed-dt --frames 300 --size 960x640 --bundle <game-copy-bundle> --input OUTPUT
import json, math, os, sys
G, H, DT = -9.81, 0.02, 1.0 / 30
FIRST = 12
CH = 6
# The craft's capsule collider (Assets/make_project.py): radius R, its two end centres at LOW_END and
# HIGH_END above the craft's centre, so the feet's soles are FEET below it.
R, LOW_END, HIGH_END = 1.2, -1.2, 1.0
FEET = R - LOW_END


def top(box):
    return box["position"][1] + box["size"][1] / 2

class S:
    __slots__ = ("f", "x", "y", "vx", "vy", "roll", "pvx", "pvy", "drag", "walking", "want", "stars", "plan", "dead", "down")
    def copy(self):
        n = S()
        for k in S.__slots__: setattr(n, k, getattr(self, k))
        return n

def start(layout):
    s = S(); s.f = FIRST; s.x = layout["launch"]["position"][0]; s.y = top(layout["launch"]) + FEET
    s.vx = s.vy = s.roll = s.pvx = s.pvy = 0.0; s.drag = 0.2; s.walking = True; s.want = False
    s.stars = 0; s.plan = (); s.dead = False; s.down = None
    return s

# Points of the capsule's outline (and its centre) in the craft's frame.
OUTLINE = [(0.0, 0.0)] + [(R * math.cos(math.radians(a)), (LOW_END if math.sin(math.radians(a)) < 0 else HIGH_END) +
                           R * math.sin(math.radians(a))) for a in range(0, 360, 30)]


def hits_box(x, y, roll, box, margin):
    bx, by = box["position"]; w, h = box["size"]; r = math.radians(box.get("rotation", 0))
    # the craft's outline in the box's frame
    c, sn = math.cos(math.radians(roll)), math.sin(math.radians(roll))
    for px, py in OUTLINE:
        wx = x + px * c - py * sn; wy = y + px * sn + py * c
        dx, dy = wx - bx, wy - by
        lx = dx * math.cos(-r) - dy * math.sin(-r); ly = dx * math.sin(-r) + dy * math.cos(-r)
        if abs(lx) < w / 2 + margin and abs(ly) < h / 2 + margin:
            return True
    return False

def step_chunk(s, lay, m, lean, frames=CH):
    s = s.copy(); s.plan = s.plan + ((frames, m, lean),)
    pad = lay["pad"]; ptop = top(pad); ground = top(lay["launch"]) + FEET
    for k in range(frames):
        want = k < m
        present = want or s.want
        s.want = want
        n = 1 if s.f % 3 == 0 else 2
        for i in range(n):
            if i == 0:
                s.vx += s.pvx; s.vy += s.pvy
            kk = max(0.0, 1 - s.drag * H)
            s.vx *= kk; s.vy *= kk
            s.vy += G * H
            s.x += s.vx * H; s.y += s.vy * H
            if s.walking and s.y < ground:
                s.y = ground; s.vy = max(s.vy, 0.0)
        tilt = lean * 220
        if present: s.walking = False
        s.pvx = s.pvy = 0.0
        if not s.walking:
            s.roll += (tilt - s.roll) * (DT * 5)
            sp = math.hypot(s.vx, s.vy)
            s.drag = 0.2 if not present else (0.01 if sp <= 9 else 15)
            if present and sp > 8.6: s.dead = True; return s
            a = math.radians(s.roll); dv = 50 * DT if present else 0.0
            s.pvx, s.pvy = -math.sin(a) * dv, math.cos(a) * dv
        s.f += 1
        if s.stars < len(lay["stars"]):
            tx, ty = lay["stars"][s.stars]
            if math.hypot(tx - s.x, ty - s.y) < 1.6:
                s.stars += 1
        if not s.walking:
            for b in lay["terrain"]:
                if hits_box(s.x, s.y, s.roll, b, 0.3):
                    s.dead = True; return s
            # touch-down: the capsule's lowest point reaches the pad's top
            c = math.cos(math.radians(s.roll))
            low = s.y + LOW_END * c - R
            if low <= ptop + 0.02 and abs(s.x - pad["position"][0]) < pad["size"][0] / 2 + 1.2 and s.f > FIRST + 30:
                s.down = (s.f, s.x, s.y, s.roll, s.vx + s.pvx, s.vy + s.pvy, low)
                return s
            if s.y < FEET or s.y > lay["bounds"][1] + lay["bounds"][3]:
                s.dead = True; return s
    return s

GOLD = {1: 8.0, 2: 7.0, 3: 8.8}
LEANS = (-0.3, -0.2, -0.12, -0.06, -0.03, 0.0, 0.0227, 0.045, 0.06, 0.12, 0.2, 0.3)
MS = (0, 2, 4, 6)

def target_x(lay, roll):
    # The craft's x whose lowest point (the lower end's centre, turned by roll, then R down) is over the
    # pad's centre.
    return lay["pad"]["position"][0] + LOW_END * math.sin(math.radians(roll))

def landing_ok(lay, s, strict=True):
    f, x, y, roll, vx, vy, low = s.down
    t = (f - FIRST) / 30
    return (s.stars == len(lay["stars"]) and -5.5 < vy < -0.5 and -3.0 < roll < 3.0 and abs(vx) < 1.0
            and abs(x - target_x(lay, roll)) < (0.04 if strict else 0.3) and t < GOLD[lay["level"]] - 0.45)

def estimate(lay, s):
    pad = lay["pad"]; ptop = top(pad)
    pts = [tuple(p) for p in lay["stars"][s.stars:]]
    hx, hy = target_x(lay, 0.0), ptop + FEET + 2.0
    pts.append((hx, hy))
    d, px, py = 0.0, s.x, s.y
    for qx, qy in pts:
        d += math.hypot(qx - px, qy - py); px, py = qx, qy
    est = d / 7.5 + 0.5
    if s.stars < len(lay["stars"]):
        tx, ty = pts[0]; dd = math.hypot(tx - s.x, ty - s.y) + 1e-6
        ux, uy = (tx - s.x) / dd, (ty - s.y) / dd
        along = s.vx * ux + s.vy * uy
        est += 0.08 * max(0, 7.5 - along) + 0.04 * abs(s.vx * uy - s.vy * ux)
    else:
        ex, ey = hx - s.x, hy - s.y
        dd = math.hypot(ex, ey)
        want = min(7.5, 1.3 * dd)
        wx, wy = (want * ex / dd, want * ey / dd) if dd > 1e-6 else (0, 0)
        if abs(s.x - hx) < 0.6:
            wy = -3.0
        est += 0.06 * math.hypot(s.vx - wx, s.vy - wy) + 0.2 * abs(s.x - hx) * (dd < 3)
        est += 0.01 * abs(s.roll) * (dd < 4)
    return (s.f - FIRST) / 30 + est - 10 * s.stars

def search(lay, beam=300):
    frontier = [start(lay)]
    landed = []
    for it in range(60):
        nxt = []
        for s in frontier:
            for m in MS:
                for lean in LEANS:
                    n = step_chunk(s, lay, m, lean)
                    if n.dead: continue
                    if n.down:
                        landed.append(n); continue
                    nxt.append((estimate(lay, n), n))
        nxt.sort(key=lambda p: p[0])
        seen, frontier = set(), []
        for c, n in nxt:
            key = (round(n.x * 3), round(n.y * 3), round(n.vx * 2), round(n.vy * 2), round(n.roll / 3), n.stars)
            if key in seen: continue
            seen.add(key); frontier.append(n)
            if len(frontier) >= beam: break
        good = [s for s in landed if landing_ok(lay, s)]
        if it % 5 == 0:
            b = frontier[0] if frontier else None
            print(it, len(landed), len(good), b and (round(b.x, 2), round(b.y, 2), round(b.vx, 2), round(b.vy, 2), b.stars), flush=True)
        if good and (not frontier or min((g.down[0] for g in good)) <= frontier[0].f):
            break
        if not frontier: break
    good = sorted((s for s in landed if landing_ok(lay, s)), key=lambda s: s.down[0])
    return good, landed

def text_of(level, plan, title, first=12):
    lines = ["# Level %d in a 960x640 view: %s." % (level, title),
             "# Frames count as the game's test copy plays the level (scene loaded in frame 1, the launch",
             "# platform first touched in frame %d). Made by search_flight.py; chunks of (frames, thrust frames, lean):" % first,
             "# plan %s" % json.dumps(plan)]
    down, frame, lean_now = False, first, None
    for frames, m, lean in plan:
        for k in range(frames):
            want = k < m
            records = []
            if want != down:
                records.append("touch %s 1 800 320" % ("began" if want else "ended"))
                down = want
            if k == 0 and lean != lean_now:
                records.append("accel 0 %.6f %.6f" % (lean, -math.sqrt(1 - lean * lean)))
                lean_now = lean
            if records:
                lines.append("frame %d" % frame)
                lines += records
            frame += 1
    if down:
        lines += ["frame %d" % frame, "touch ended 1 800 320"]
    return "\n".join(lines) + "\n"

if __name__ == "__main__":
    level, output = int(sys.argv[1]), sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lay = json.load(open(os.path.join(root, "Assets", "Levels", "level%d.json" % level))); lay["level"] = level
    good, landed = search(lay)
    if not good:
        sys.exit("no landing found")
    with open(output, "w") as f:
        f.write(text_of(level, [list(c) for c in good[0].plan], "every star, then a slow upright touch-down on the pad's centre"))
