#!/usr/bin/env python3
# Searches the recorded flights of the game's levels 1 to 3 and its bomb levels (level<N>-land.txt): a
# beam search over
# chunks of 6 frames (thrust frames, lean) in a model of the craft that matches plovex's --fixed-dt
# runs of the test copy (physics at 0.02 s after each frame's Update, the touch's end frame still
# thrusting, thrust kept below the 9 u/s drag threshold, velocity change applied in the next step),
# for every star in order and a nearly upright touch-down whose first contact, the lowest point of the
# craft's capsule (under its centre when upright), lies on the pad's centre. On a bomb level each target
# is a waypoint too, taken in order of x with the stars: a left-half tap drops a bomb while the craft
# hovers above the target (the bomb falls straight down from the craft's x). The result was then
# checked against plovex (FlightTests.cpp plays it).
# Usage: search_flight.py LEVEL OUTPUT [--verify PLOVEX BUNDLE] [--aim DX]   (the layout is read from
# Assets/Levels/level<LEVEL>.json; --aim DX also aims a touch-down DX units right of the pad's
# centre). With --verify the landings found are flown, best first, in the
# game copy's bundle until one keeps the margins FlightTests.cpp checks; without it no plovex runs;
# check a flight with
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
    __slots__ = ("f", "x", "y", "vx", "vy", "roll", "pvx", "pvy", "drag", "walking", "want", "stars", "plan", "dead", "down", "drops")
    def copy(self):
        n = S()
        for k in S.__slots__: setattr(n, k, getattr(self, k))
        return n

def start(layout):
    s = S(); s.f = FIRST; s.x = layout["launch"]["position"][0]; s.y = top(layout["launch"]) + FEET
    s.vx = s.vy = s.roll = s.pvx = s.pvy = 0.0; s.drag = 0.2; s.walking = True; s.want = False
    s.stars = 0; s.plan = (); s.dead = False; s.down = None; s.drops = ()
    return s

# Height above a target's foot at which the craft drops its bomb, and the largest offset in x and
# horizontal speed it drops with (the bomb bursts anywhere in the target's 3-unit box).
DROP_HEIGHT = (5.5, 11.0)
DROP_OFFSET, DROP_SPEED = 0.6, 2.5

def waypoints(lay):
    # The stars in their order, or with targets every star, target and achievement trigger marked
    # "route" by x: (x, y, is_target).
    if not lay.get("targets"):
        return [(x, y, False) for x, y in lay["stars"]]
    points = [(x, y, False) for x, y in lay["stars"]] + [(x, y, True) for x, y in lay["targets"]]
    points += [tuple(a["position"]) + (False,) for a in lay.get("achievements", []) if a.get("route")]
    return sorted(points, key=lambda p: p[0])

def reached(s, point):
    x, y, target = point
    if not target:
        return math.hypot(x - s.x, y - s.y) < 1.6
    return (abs(s.x - x) < DROP_OFFSET and DROP_HEIGHT[0] < s.y - y < DROP_HEIGHT[1]
            and abs(s.vx) < DROP_SPEED)

# The sea's surface (Assets/level_pieces.py): a level with "water" crashes the craft that touches it.
SEA_LEVEL = 8.7


def obstacles(lay):
    # What crashes the craft: the terrain, cannons (1 x 1), destructibles and the sea.
    boxes = list(lay["terrain"]) + list(lay.get("destructibles", []))
    boxes += [{"position": c["position"], "size": [1.4, 1.4]} for c in lay.get("cannons", [])]
    if lay.get("water"):
        bx, by, bw, bh = lay["bounds"]
        boxes.append({"position": [bx + bw / 2, (SEA_LEVEL + by) / 2], "size": [bw, SEA_LEVEL - by]})
    return boxes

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
        points = lay["waypoints"]
        if s.stars < len(points) and reached(s, points[s.stars]):
            if points[s.stars][2]:
                s.drops = s.drops + (s.f,)
            s.stars += 1
        if not s.walking:
            for b in lay["obstacles"]:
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

GOLD = {1: 8.0, 2: 7.0, 3: 8.8, 5: 20.1, 6: 14.9, 7: 27.0, 13: 14.0, 14: 28.0, 15: 40.0}
LEANS = (-0.3, -0.2, -0.12, -0.06, -0.03, 0.0, 0.0227, 0.045, 0.06, 0.12, 0.2, 0.3)
MS = (0, 2, 4, 6)

def target_x(lay, roll):
    # The craft's x whose lowest point (the lower end's centre, turned by roll, then R down) is over the
    # aimed point: the pad's centre plus the layout's "aim".
    return lay["pad"]["position"][0] + lay.get("aim", 0.0) + LOW_END * math.sin(math.radians(roll))

def landing_ok(lay, s, strict=True):
    f, x, y, roll, vx, vy, low = s.down
    t = (f - FIRST) / 30
    return (s.stars == len(lay["waypoints"]) and -5.5 < vy < -0.5 and -3.0 < roll < 3.0 and abs(vx) < 1.0
            and abs(x - target_x(lay, roll)) < (0.04 if strict else 0.3) and t < GOLD[lay["level"]] - 0.45)

def estimate(lay, s):
    pad = lay["pad"]; ptop = top(pad)
    pts = [(x, y + (8.0 if target else 0.0)) for x, y, target in lay["waypoints"][s.stars:]]
    hx, hy = target_x(lay, 0.0), ptop + FEET + 2.0
    pts.append((hx, hy))
    d, px, py = 0.0, s.x, s.y
    for qx, qy in pts:
        d += math.hypot(qx - px, qy - py); px, py = qx, qy
    est = d / 7.5 + 0.5
    if s.stars < len(lay["waypoints"]):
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
    for it in range(max(60, int(GOLD[lay["level"]] * 30 / CH) + 2)):
        nxt = []
        for s in frontier:
            # The take-off thrusts hard: a weak first push lets the craft settle back onto the
            # launch platform, where it starts walking (which the model leaves out).
            for m in (MS if it >= 1 else (4, 6)):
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

def text_of(level, plan, title, first=12, drops=()):
    lines = ["# Level %d in a 960x640 view: %s." % (level, title),
             "# Frames count as the game's test copy plays the level (scene loaded in frame 1, the launch",
             "# platform first touched in frame %d). Made by search_flight.py; chunks of (frames, thrust frames, lean):" % first,
             "# plan %s" % json.dumps(plan)]
    down, frame, lean_now = False, first, None
    for frames, m, lean in plan:
        for k in range(frames):
            want = k < m
            records = []
            if frame in drops:
                records.append("touch began 2 200 320")
            elif frame - 1 in drops:
                records.append("touch ended 2 200 320")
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

def flown_margins(plovex, bundle, level, path, lay):
    # Flies the input in the game copy; answers None when the landing keeps FlightTests.cpp's margins,
    # else what failed.
    import subprocess, tempfile
    last = max(int(l.split()[1]) for l in open(path) if l.startswith("frame "))
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_DATA_HOME=home, QUELT_TEST_LEVEL=str(level))
        out = subprocess.run([plovex, "--headless", "--fixed-dt", "--frames", str(last + 90), "--size", "960x640",
                              "--bundle", bundle, "--input", path], env=env, capture_output=True, text=True).stdout
    return margins_of(out, level, lay, len(lay["stars"]), len(lay.get("targets", [])))


def margins_of(out, level, lay, stars, achieved):
    # What a game-copy run's landing fails of FlightTests.cpp's margins (None: it keeps them all), with
    # the level's star count and the goals it must have achieved by then.
    contact = [l for l in out.splitlines() if l.startswith("padcontact ")]
    if not contact or contact[0].split()[2] != "craft":
        return "no pad contact"
    frame = int(contact[0].split()[1]); x = float(contact[0].split()[4].split(",")[0])
    tail = next((l for l in out.splitlines() if l.startswith("flight %d " % frame)), "")
    words = tail.split()
    field = lambda name: words[words.index(name) + 1] if name in words else ""
    failed = []
    if abs(x - lay["pad"]["position"][0]) >= 0.1: failed.append("dx %.3f" % (x - lay["pad"]["position"][0]))
    if float(field("checker").split(",")[1]) <= -7.0: failed.append("vy " + field("checker"))
    if abs(float(field("qz"))) >= 0.15: failed.append("qz " + field("qz"))
    if field("points") != "50": failed.append("points " + field("points"))
    if field("stars") != str(stars): failed.append("stars " + field("stars"))
    if field("achieved") != str(achieved): failed.append("achieved " + field("achieved"))
    if float(field("time")) >= GOLD[level] - 0.35: failed.append("time " + field("time"))
    return ", ".join(failed) or None

if __name__ == "__main__":
    level, output = int(sys.argv[1]), sys.argv[2]
    verify = sys.argv[4:6] if len(sys.argv) >= 6 and sys.argv[3] == "--verify" else None
    # --aim DX moves the touch-down the model aims at by DX, for a long course whose flights drift
    # from the model the same way every time.
    aim = float(sys.argv[sys.argv.index("--aim") + 1]) if "--aim" in sys.argv else 0.0
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lay = json.load(open(os.path.join(root, "Assets", "Levels", "level%d.json" % level))); lay["level"] = level
    lay["waypoints"] = waypoints(lay); lay["obstacles"] = obstacles(lay); lay["aim"] = aim
    good, landed = search(lay)
    if not good:
        sys.exit("no landing found")
    where = "on the pad's centre" if aim == 0 else "%g units right of the pad's centre" % aim
    title = "every star, then a slow upright touch-down " + where
    if lay.get("targets"):
        title = "every star and a bomb on every target, then a slow upright touch-down " + where
    for candidate in good[:60] if verify else good[:1]:
        with open(output, "w") as f:
            f.write(text_of(level, [list(c) for c in candidate.plan], title, drops=candidate.drops))
        if not verify:
            break
        failed = flown_margins(verify[0], verify[1], level, output, lay)
        print("flown:", failed or "kept", flush=True)
        if not failed:
            break
    else:
        if verify:
            sys.exit("no landing kept the margins in plovex")
