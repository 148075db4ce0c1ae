#!/usr/bin/env python3
# Shared by the play tools: runs the game's play copy headless with --fixed-dt on an input text and
# reads back what GameProbe logged (scene loads, menu screen states, the craft each frame).
import os, re, shutil, subprocess, tempfile

LEVELS = re.compile(r"^probe levels (\d+)", re.M)
SCENE = re.compile(r"^probe scene (\d+) frame (\d+)", re.M)
SCREEN = re.compile(r"^screen (\d+) (\d+) (\w+)(.*)$", re.M)
CRAFT = re.compile(r"^craft (\d+) (\d+) (.*)$", re.M)


class Run:
    def __init__(self, output, prefs):
        self.output = output
        self.prefs = prefs
        counted = LEVELS.search(output)
        self.levels = int(counted.group(1)) if counted else None  # the level table's number of levels
        self.loads = [(int(f), int(s)) for s, f in SCENE.findall(output)]  # (frame, scene)
        self.screens = []  # (frame, scene, class, {field: text})
        for frame, scene, name, rest in SCREEN.findall(output):
            fields = dict(re.findall(r'(\w+)=("[^"]*"|\S*)', rest))
            self.screens.append((int(frame), int(scene), name, fields))
        self.craft = []  # (frame, scene, {word: text})
        for frame, scene, rest in CRAFT.findall(output):
            words = rest.split()
            self.craft.append((int(frame), int(scene), dict(zip(words[0::2], words[1::2]))))

    # The frame of the first load of `scene` at or after `after`, or None.
    def load_frame(self, scene, after=0):
        for frame, s in self.loads:
            if s == scene and frame >= after:
                return frame
        return None

    # The last logged screen state at or before `frame` (None before any).
    def screen_at(self, frame):
        found = None
        for entry in self.screens:
            if entry[0] <= frame:
                found = entry
        return found


def prefs_text(seed_lines):
    return "QueltPlayerPrefs 1\n" + "".join(line + "\n" for line in sorted(seed_lines, key=lambda l: l.split()[1]))


# The "# prefs KIND KEY VALUE" lines of an input text: the preferences a replay starts from.
def seed_of(input_text):
    return [line[len("# prefs "):] for line in input_text.splitlines() if line.startswith("# prefs ")]


def run(plovex, bundle, input_text, frames, seed=None, size="960x640", screenshot=None):
    home = tempfile.mkdtemp(prefix="quelt-play-")
    try:
        seed = seed_of(input_text) if seed is None else seed
        if seed:
            os.makedirs(os.path.join(home, "quelt"))
            with open(os.path.join(home, "quelt", "playerprefs.txt"), "w") as f:
                f.write(prefs_text(seed))
        with open(os.path.join(home, "input.txt"), "w") as f:
            f.write(input_text)
        command = [plovex, "--headless", "--fixed-dt", "--frames", str(frames), "--size", size, "--bundle", bundle,
                   "--input", os.path.join(home, "input.txt")]
        if screenshot:
            command += ["--screenshot", screenshot]
        out = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, XDG_DATA_HOME=home))
        prefs_path = os.path.join(home, "quelt", "playerprefs.txt")
        prefs = open(prefs_path).read() if os.path.exists(prefs_path) else ""
        return Run(out.stdout + out.stderr, prefs)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def tap(frame, x, y, finger=1, hold=2):
    return ["frame %d" % frame, "touch began %d %d %d" % (finger, x, y),
            "frame %d" % (frame + hold), "touch ended %d %d %d" % (finger, x, y)]
