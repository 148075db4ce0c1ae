#!/usr/bin/env python3
# Searches a level-1 flight for level1-input.txt against deterministic --fixed-dt headless plovex runs of
# the game's test copy: chunk by chunk (20 frames), it tries each pair of thrust share and lean and
# keeps the one whose logged end state best follows the plan (climb over the ridge, cruise right, sink
# towards the pad, brake and settle on it).
# Usage: search_flight.py PLOVEX BUNDLE OUTPUT [CHUNKS [FIRST]]; FIRST continues a plan found
# before, as its Python list of (thrust share, lean) pairs.
import ast, concurrent.futures, math, os, re, subprocess, sys, tempfile

plovex, bundle, output = sys.argv[1], sys.argv[2], sys.argv[3]
START, CHUNK = 20, 20
CHUNKS = int(sys.argv[4]) if len(sys.argv) > 4 else 34
THRUSTS = (0.0, 0.25, 0.5, 1.0)
LEANS = (-0.25, -0.12, 0.0, 0.12, 0.25)

def text_of(chunks):
    lines = ["# Level 1 in a 960x640 view: climb over the ridge, cruise right, sink and settle on the pad.",
             "# Made by search_flight.py (thrust share and lean per 20 frames from frame %d)." % START]
    down = False
    for i, (thrust, lean) in enumerate(chunks):
        for k in range(CHUNK):
            frame = START + i * CHUNK + k
            want = thrust >= 1.0 or (thrust > 0 and (k % 4) < thrust * 4 - 0.5)
            records = []
            if want != down:
                records.append("touch %s 1 800 320" % ("began" if want else "ended"))
                down = want
            if k == 0:
                records.append("accel 0 %.6f %.6f" % (lean, -math.sqrt(1 - lean * lean)))
            if records:
                lines.append("frame %d" % frame)
                lines += records
    return "\n".join(lines) + "\n"

def run(chunks):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(text_of(chunks))
    home = tempfile.mkdtemp()
    frames = START + len(chunks) * CHUNK
    out = subprocess.run([plovex, "--headless", "--fixed-dt", "--frames", str(frames), "--size", "960x640",
                          "--bundle", bundle, "--input", f.name], capture_output=True, text=True,
                         env=dict(os.environ, XDG_DATA_HOME=home)).stdout
    os.unlink(f.name)
    return [tuple(map(float, s)) for s in re.findall(
        r"^flight \d+ pos (-?[\d.]+),(-?[\d.]+) roll (-?[\d.]+) vel (-?[\d.]+),(-?[\d.]+).*cause (\d)", out, re.M)]

def wanted(x, y):
    if x < 56:
        return 6.0, (5.0 if y < 40 else 0.0)
    if x < 94:
        return 6.0, -max(0.0, y - 7.0) / max(0.5, (99.0 - x) / 6.0)
    return 0.0, (-2.0 if y > 4.5 else 0.0)

def cost(states):
    if not states:
        return 1e9
    x, y, roll, vx, vy, cause = states[-1]
    c = 0.0
    if cause > 0 or x < -100:
        c += 1e6
    if any(py > 68 for _, py, *_ in states):
        c += 1e4
    wx, wy = wanted(x, y)
    c += (vx - wx) ** 2 + (vy - wy) ** 2
    if x > 94:
        c += abs(roll) * 0.2 + (x - 100) ** 2
    return c

plan = list(ast.literal_eval(sys.argv[5])) if len(sys.argv) > 5 else []
with concurrent.futures.ThreadPoolExecutor(3) as pool:
    for i in range(len(plan), CHUNKS):
        options = [(t, l) for t in THRUSTS for l in LEANS]
        results = list(pool.map(lambda o: (cost(run(plan + [o])), o), options))
        best = min(results)
        plan.append(best[1])
        last = run(plan)[-1]
        print("chunk %d: %s cost %.2f state %s" % (i, best[1], best[0], last), flush=True)
with open(output, "w") as f:
    f.write(text_of(plan))
