#!/usr/bin/env python3
# Searches a level-1 flight for level1-input.txt: tries plans of climb, cruise and descent against
# deterministic --fixed-dt headless plovex runs of the game's test copy and keeps the best by the craft's
# logged state (over the ridge, stars taken, near the pad, upright and slow at the end).
# Usage: search_flight.py PLOVEX BUNDLE OUTPUT [TRIES]
import itertools, math, os, random, re, subprocess, sys, tempfile

plovex, bundle, output = sys.argv[1], sys.argv[2], sys.argv[3]
tries = int(sys.argv[4]) if len(sys.argv) > 4 else 40
FRAMES = 480

def accel(lean):
    return "accel 0 %.6f %.6f" % (lean, -math.sqrt(1 - lean * lean))

def plan_text(p):
    climb, cruise_end, lean, duty, brake_end, brake_lean, land_duty = p
    lines = ["# level 1: climb, cruise right over the ridge, brake and settle on the pad (made by search_flight.py)"]
    down = False
    for frame in range(20, FRAMES):
        if frame < climb:
            want, tilt = True, 0.0
        elif frame < cruise_end:
            want, tilt = (frame % 10) < duty * 10 - 0.5, lean
        elif frame < brake_end:
            want, tilt = (frame % 10) < duty * 10 - 0.5, brake_lean
        else:
            want, tilt = (frame % 10) < land_duty * 10 - 0.5, 0.0
        entries = []
        if want != down:
            entries.append("touch %s 1 800 320" % ("began" if want else "ended"))
            down = want
        entries.append(accel(tilt))
        lines.append("frame %d" % frame)
        lines += entries
    return "\n".join(lines) + "\n"

def run(text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(text)
    home = tempfile.mkdtemp()
    out = subprocess.run([plovex, "--headless", "--fixed-dt", "--frames", str(FRAMES), "--size", "960x640",
                          "--bundle", bundle, "--input", f.name], capture_output=True, text=True,
                         env=dict(os.environ, XDG_DATA_HOME=home)).stdout
    os.unlink(f.name)
    states = re.findall(r"^flight \d+ pos (-?[\d.]+),(-?[\d.]+) roll (-?[\d.]+) vel (-?[\d.]+),(-?[\d.]+).*cause (\d)",
                        out, re.M)
    return [tuple(map(float, s)) for s in states], out

def score(states, out):
    if not states:
        return -1e9
    over = any(x > 56 and y > 32 for x, y, *_ in states)
    last = states[-1]
    x, y, roll, vx, vy, cause = last
    s = 0.0
    s += 100 if over else max(x for x, *_ in states)
    s -= abs(x - 100) * 2
    s -= abs(y - 3.5) * 2
    s -= abs(roll) + abs(vx) * 3 + abs(vy) * 3
    s -= 300 if cause > 0 else 0
    s -= 200 if any(y > 70 for _, y, *_ in states) else 0  # the ceiling
    return s

best = None
rng = random.Random(7)
for attempt in range(tries):
    if best is None or attempt < tries // 3:
        p = (rng.randint(50, 110), rng.randint(150, 300), -rng.uniform(0.15, 0.35), rng.choice([0.2, 0.3, 0.4]),
             0, rng.uniform(0.05, 0.3), rng.choice([0.0, 0.1, 0.2]))
        p = (p[0], p[1], p[2], p[3], p[1] + rng.randint(20, 80), p[5], p[6])
    else:
        q = list(best[1])
        i = rng.randrange(len(q))
        if isinstance(q[i], int):
            q[i] += rng.randint(-15, 15)
        else:
            q[i] += rng.uniform(-0.05, 0.05)
        p = tuple(q)
    states, out = run(plan_text(p))
    s = score(states, out)
    if best is None or s > best[0]:
        best = (s, p)
        print("try %d score %.1f plan %s last %s" % (attempt, s, p, states[-1] if states else None), flush=True)
with open(output, "w") as f:
    f.write(plan_text(best[1]))
