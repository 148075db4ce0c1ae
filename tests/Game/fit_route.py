#!/usr/bin/env python3
# Fits a searched flight (search_route.py) to plovex: the model drifts from the player over a long
# flight, so the flight is searched again from the player's own state every CHECK frames: plovex plays
# the flight so far, the craft's logged position, velocity and roll at the checkpoint replace the
# model's, and the rest is searched from there. Ends when plovex accepts the landing with margins.
# Usage: fit_route.py LEVEL OUTPUT FIRST PLOVEX BUNDLE [CHECK [INPUT FROM [GOLD]]]
#   INPUT: a searched flight to start from (its plan line), FROM: the first checkpoint's frame (after a
#   push the model does not know, for instance), GOLD: the time the landing must beat (else the search's
#   limit). The first flight whose landing keeps FlightTests.cpp's margins in plovex is kept.
import json, math, os, re, subprocess, sys, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import search_flight as sf
import search_route as sr
sr.QUIET = True



def text_of(level, plan, title, first, fitted):
    # fitted: the first checkpoint searched again from plovex's state, or None when none was
    how = "fitted from frame %d" % fitted if fitted is not None else "kept as searched"
    return sf.text_of(level, plan, title, first).replace(
        "Made by search_flight.py", "Made by fit_route.py (from search_route.py, %s)" % how)


def trace(plovex, bundle, level, text, frames):
    with tempfile.TemporaryDirectory() as home:
        path = os.path.join(home, "input.txt")
        open(path, "w").write(text)
        run = subprocess.run([plovex, "--headless", "--fixed-dt", "--frames", str(frames), "--size", "960x640",
                              "--bundle", bundle, "--input", path], capture_output=True, text=True,
                             env=dict(os.environ, XDG_DATA_HOME=home, QUELT_TEST_LEVEL=str(level)))
    states, contact = {}, None
    for line in run.stdout.splitlines():
        m = re.match(r"flight (\d+) pos ([-\d.]+),([-\d.]+) roll ([-\d.]+) vel ([-\d.]+),([-\d.]+)", line)
        if m:
            states[int(m.group(1))] = [float(v) for v in m.groups()[1:]]
            if " landed True" in line and contact is None:
                contact = line
        if line.startswith("padcontact") and contact is None:
            contact = line
    return states, run.stdout


def replay_from(lay, plan, states, frame):
    # The model's state at `frame` (a chunk boundary of the plan) from the player's logged position,
    # velocity and roll there; what the model keeps besides (the touch, the pending thrust, the drag)
    # follows from the plan's last two frames before it.
    s = sf.start(lay)
    done, i = sf.FIRST, 0
    while i < len(plan) and done < frame:
        done += plan[i][0]
        i += 1
    frames = [k < plan[j][1] for j in range(i) for k in range(plan[j][0])]
    want = frames[-1] if frames else False
    present = want or (len(frames) > 1 and frames[-2])
    x, y, roll, vx, vy = states[done]
    s.f, s.x, s.y, s.roll, s.vx, s.vy = done, x, y, roll, vx, vy
    s.walking, s.want = False, want
    speed = math.hypot(vx, vy)
    s.drag = 0.2 if not present else (0.01 if speed <= 9 else 15)
    a = math.radians(roll)
    dv = 50 * sf.DT if present else 0.0
    s.pvx, s.pvy = -math.sin(a) * dv, math.cos(a) * dv
    s.plan = tuple(tuple(c) for c in plan[:i])
    # The waypoints the player's craft passed by then, as the model counts them.
    s.stars = 0
    for f in range(sf.FIRST, done + 1):
        if f in states and s.stars < len(lay["stars"]):
            tx, ty = lay["stars"][s.stars]
            if math.hypot(tx - states[f][0], ty - states[f][1]) < 1.6:
                s.stars += 1
    return s


def main():
    level, output, first, plovex, bundle = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    check = int(sys.argv[6]) if len(sys.argv) > 6 else 60
    sf.FIRST = first
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lay = json.load(open(os.path.join(root, "Assets", "Levels", "level%d.json" % level)))
    lay["level"] = level
    # What the landing must have gathered: the level's own stars, and its victims rescued.
    stars, rescued = len(lay["stars"]), len(lay.get("victims", []))
    # The gold time the flight's check holds it to (the search's own limit may lie above).
    gold = float(sys.argv[9]) if len(sys.argv) > 9 else sr.GOLD[level]
    sf.GOLD[level] = sr.GOLD[level]
    sf.G = lay.get("gravity", sf.G)
    ways = sr.prepare(lay)
    if len(sys.argv) > 8:
        plan = json.loads(re.search(r"# plan (.*)", open(sys.argv[7]).read()).group(1))
        frame = int(sys.argv[8])
    else:
        good = sr.search(lay, ways)
        if not good:
            sys.exit("no landing found")
        plan = [list(c) for c in good[0].plan]
        frame = first + check
    sr.CAUTION = lay.get("caution", 0.0)
    title = "every star and gate in order, then a slow upright touch-down on the pad's centre"
    if rescued:
        title = "every star, the victim pushed into the rescue zone, then a slow upright touch-down on the pad's centre"
    fitted = None
    while True:
        text = text_of(level, plan, title, first, fitted)
        states, out = trace(plovex, bundle, level, text, first + sum(c[0] for c in plan) + 90)
        down = [l for l in out.splitlines() if l.startswith("padcontact")]
        search_gold, sf.GOLD[level] = sf.GOLD[level], gold
        failed = sf.margins_of(out, level, lay, stars, rescued)
        sf.GOLD[level] = search_gold
        print("checkpoint", frame, "contact", down[:1], "margins", failed or "kept", flush=True)
        if not failed:
            break
        end = first + sum(c[0] for c in plan)
        if frame >= end - 12 or frame not in states:
            break
        start = replay_from(lay, plan, states, frame)
        found = sr.search(lay, ways, first=start)
        if not found:
            # The player's state there leaves the model no landing: try a little later.
            print("no landing from", frame, start.f, start.walking, start.want, start.drag, start.pvx, start.pvy, start.dead, start.down, [round(v, 2) for v in (start.x, start.y, start.vx, start.vy, start.roll)],
                  start.stars, flush=True)
            frame += 6
            continue
        plan = [list(c) for c in found[0].plan]
        if fitted is None:
            fitted = frame
        frame += check
    open(output, "w").write(text_of(level, plan, title, first, fitted))


if __name__ == "__main__":
    main()
