#!/usr/bin/env python3
# Composes the recorded inputs of the play-through checks (tests/Game/menu-<flow>.txt): menu taps at the
# buttons' places (found with find_taps.py in a 960x640 view), each timed a few frames after the scene
# it belongs to has loaded, and the levels' recorded flights (tests/Game/level<N>-<what>.txt) shifted to
# the frame their level loads. Scene loads are read from deterministic headless --fixed-dt runs of the
# play copy, so a flow is composed step by step, one run per awaited scene.
#
# A composed file starts with "# frames N" (the run's length) and "# prefs KIND KEY VALUE" lines (the
# preferences it starts from); plovex skips them as comments, the tests read them.
# Usage: compose_flows.py PLOVEX BUNDLE [FLOW...]   (default: every flow with a title; second-run
# continues the saved game first-launch leaves, so compose first-launch before it)
#   BUNDLE  the play copy's bundle, build/default/tests/Game/game-play-bundle
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playlog

HERE = os.path.dirname(os.path.abspath(__file__))
SETTLE = 8  # frames between a scene's load and the first tap on it
# The frame the flights' level first runs in, in the test copy they were recorded in (its scene 0
# loads the level at once).
FLIGHT_FIRST_FRAME = 2

# Button centres in the 960x640 view, from the screens' layout, each checked by a tap (find_taps.py
# finds them on a grid).
BUTTONS = {
    "main.play": (700, 163), "main.settings": (700, 355),
    "intro.continue": (880, 600), "intro.back": (80, 600),
    "select.prev": (80, 254), "select.next": (880, 254), "select.back": (80, 600), "select.play": (880, 600),
    "hud.pause": (495, 60), "pause.resume": (480, 320), "pause.quit": (480, 533), "quit.yes": (480, 344),
    "quit.no": (480, 424),
    "win.continue": (480, 500), "win.menu": (160, 600), "win.retry": (480, 600), "win.next": (800, 600),
    "confirm.yes": (480, 256), "confirm.no": (480, 512), "lose.retry": (480, 383), "lose.menu": (480, 555),
    "settings.soundOn": (360, 190), "settings.soundOff": (600, 190), "settings.low": (240, 330),
    "settings.medium": (480, 330), "settings.high": (720, 330), "settings.reset": (480, 460),
    "settings.back": (480, 600), "main.achievements": (700, 451),
    "achievements.earned1": (240, 120), "achievements.earned5": (720, 120), "details.close": (480, 360), "reset.yes": (480, 360), "reset.no": (480, 440), "resetDone.ok": (480, 400),
}


class Composer:
    def __init__(self, plovex, bundle, steps):
        self.plovex, self.bundle, self.steps = plovex, bundle, steps
        self.events, self.seed, self.anchor, self.frames = [], [], 0, None
        self.start, self.after = [], None  # the preferences another replay leaves, which this one continues
        self.last_run, self.last_events = None, None


    def text(self, frames, events=None, title=None):
        lines = ["# frames %d" % frames] + ["# prefs " + s for s in self.seed]
        if self.after:
            lines.append("# after %s" % self.after)
        if title:
            lines += ["# " + line for line in title.splitlines()]
        current = None
        for frame, record in sorted(events if events is not None else self.events, key=lambda e: e[0]):
            if frame != current:
                lines.append("frame %d" % frame)
                current = frame
            lines.append(record)
        return "\n".join(lines) + "\n"

    # Plays the flow so far a little past the anchor first (a long flow costs a run of all of it), and
    # to the limit only when the scene has not loaded by then.
    def await_scene(self, scene, limit=600):
        for reach in sorted({min(limit, 160), limit}):
            frames = self.anchor + reach
            run = playlog.run(self.plovex, self.bundle, self.text(frames), frames, self.seed + self.start)
            frame = run.load_frame(scene, self.anchor + 1)
            if frame is not None:
                break
        self.last_run, self.last_events = run, list(self.events)
        if frame is None:
            sys.exit("scene %d never loads after frame %d; loads %s\n%s" % (scene, self.anchor, run.loads,
                                                                            run.output[-3000:]))
        self.anchor = frame

    def press(self, x, y, delay, fingers=1, hold=2):
        start = self.anchor + delay
        for finger in range(1, fingers + 1):
            self.events.append((start, "touch began %d %d %d" % (finger, x + 20 * (finger - 1), y)))
            self.events.append((start + hold, "touch ended %d %d %d" % (finger, x + 20 * (finger - 1), y)))
        self.anchor = start + hold

    # The physics steps 0.02 s within frames of 1/30 s, two steps in two frames out of three; a flight
    # replays as recorded only when its level runs in the same place of that pattern as in the copy the
    # flight was searched in, where the second frame of the level takes one step and the next two take
    # two. The place follows the scaled time since the start (a pause moves it), so it is read from the
    # craft's fall onto the launch platform; the tap that leads into the level moves by up to 2 frames.
    def tap_into(self, name, scene):
        x, y = BUTTONS[name]
        start = self.anchor
        for shift in range(3):
            self.anchor = start
            mark = len(self.events)
            self.press(x, y, SETTLE + shift)
            self.await_scene(scene)
            if self.steps_after_load() == [1, 2, 2]:
                return
            del self.events[mark:]
        sys.exit("scene %d never starts in step with the flights" % scene)

    # The physics steps of the level's second to fourth frame, from the parked craft's falling speed.
    def steps_after_load(self):
        frames = self.anchor + 5
        run = self.last_run
        # the run that found the load serves when it reaches far enough with the same events
        if self.last_events != self.events or not any(f >= frames - 1 for f, s, w in run.craft):
            run = playlog.run(self.plovex, self.bundle, self.text(frames), frames, self.seed + self.start)
        speeds = {f: float(w["vel"].split(",")[1]) for f, s, w in run.craft if f >= self.anchor}
        # the level's own gravity (level 21 flies under -3)
        gravity = {f: -float(w.get("gravity", "-9.81")) for f, s, w in run.craft if f >= self.anchor}
        try:
            return [round((speeds[f] - speeds[f + 1]) / (gravity[f + 1] * 0.02)) for f in range(self.anchor, self.anchor + 3)]
        except KeyError:
            return None

    def flight(self, name):
        shift = self.anchor - FLIGHT_FIRST_FRAME
        last = self.anchor
        # The device at rest, as the flight was searched: a lean left from the level before would make
        # the craft walk at its first touch of the launch platform.
        self.events.append((self.anchor, "accel 0 0.000000 -1.000000"))
        with open(os.path.join(HERE, name)) as f:
            frame = None
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                if line.startswith("frame "):
                    frame = int(line.split()[1]) + shift
                    last = max(last, frame)
                else:
                    self.events.append((frame, line))
        self.anchor = last

    def compose(self):
        for step in self.steps:
            kind, args = step[0], step[1:]
            if kind == "after":  # continues the saved game another replay leaves
                self.after = "menu-%s.txt" % args[0]
                with open(os.path.join(HERE, self.after)) as f:
                    text = f.read()
                frames = int(text.split()[2])
                left = playlog.run(self.plovex, self.bundle, text, frames)
                # The entries the saved game holds: neither its header nor its end line.
                self.start = [line for line in left.prefs.splitlines()[1:] if len(line.split(" ")) == 3]
            elif kind == "prefs":
                self.seed.append(args[0])
            elif kind == "scene":
                self.await_scene(*args)
            elif kind == "tap-into":  # a tap that loads a level, timed so the level runs in step with the flights
                self.tap_into(*args)
            elif kind == "tap":
                name, delay = args[0], (args[1] if len(args) > 1 else SETTLE)
                x, y = BUTTONS[name] if isinstance(name, str) else name
                self.press(x, y, delay)
            elif kind == "hold":  # a finger held: (x, y), delay, frames
                (x, y), delay, length = args
                self.press(x, y, delay, hold=length)
            elif kind == "fingers":
                self.press(480, 320, args[0], fingers=3, hold=3)
            elif kind == "flight":
                self.flight(args[0])
            elif kind == "wait":
                self.anchor += args[0]
            elif kind == "end":
                self.frames = self.anchor + args[0]
            else:
                raise ValueError(kind)
        return self.text(self.frames or self.anchor)


# The flows: a title for the file and the steps.
FIRST_LAUNCH = [("scene", 0), ("tap", "main.play"), ("scene", 9)]
TO_LEVEL1 = FIRST_LAUNCH + [("tap", "intro.continue"), ("scene", 5), ("tap-into", "select.play", 10)]
THRUST = (800, 320)  # a finger on the right half of the view thrusts
FLOWS = {
    "settings": [("prefs", "i lastLevel 1"), ("prefs", "i level1_rating 2"), ("prefs", "f levelbest1_time 7.5"),
                 ("scene", 0), ("tap", "main.settings"), ("scene", 3), ("tap", "settings.soundOff"), ("wait", 4),
                 ("tap", "settings.soundOn"), ("wait", 4), ("tap", "settings.low"), ("wait", 4),
                 ("tap", "settings.high"), ("wait", 4), ("tap", "settings.reset"), ("wait", 4), ("tap", "reset.yes"),
                 ("wait", 4), ("tap", "resetDone.ok"), ("wait", 4), ("tap", "settings.back"), ("scene", 0),
                 ("end", 10)],
    "pause": TO_LEVEL1 + [("hold", THRUST, 10, 25), ("tap", "hud.pause", 2), ("wait", 10), ("tap", "pause.resume"),
                          ("wait", 10), ("fingers", 2), ("wait", 10), ("tap", "pause.quit"), ("wait", 4),
                          ("tap", "quit.no"), ("hold", THRUST, 2, 12), ("end", 4)],
    "first-launch": TO_LEVEL1 + [("flight", "level1-land.txt"), ("scene", 7), ("tap", "win.continue"), ("wait", 4),
                                 ("tap", "win.continue"), ("end", 20)],
    # after first-launch: a second landing a second later, the result screen left through its menu
    # button, a crash
    "second-run": [("after", "first-launch"), ("scene", 0), ("tap", "main.play"), ("scene", 5)]
                  + [("tap", "select.next", 3)] * 3 + [("tap", "select.play", 3), ("wait", 20)]
                  + [("tap", "select.next", 3)] * 8 + [("tap", "select.play", 3), ("wait", 20)]
                  + [("tap", "select.prev", 3)] * 12 + [
                   ("tap-into", "select.play", 10), ("wait", 30), ("flight", "level1-land.txt"), ("scene", 7),
                   ("tap", "win.continue"), ("wait", 4), ("tap", "win.continue"), ("wait", 4), ("tap", "win.menu"),
                   ("wait", 4), ("tap", "confirm.yes"), ("scene", 0), ("tap", "main.play"), ("scene", 5),
                   ("tap", "select.prev"), ("wait", 2), ("tap-into", "select.play", 10),
                   ("flight", "level1-crash.txt"), ("scene", 6), ("end", 20)],
    "deaths": TO_LEVEL1 + [("flight", "level1-land.txt"), ("scene", 7), ("tap", "win.continue"), ("wait", 4),
                           ("tap", "win.continue"), ("wait", 4), ("tap", "win.next"), ("scene", 11),
                           ("tap", "hud.pause", 10), ("wait", 4), ("tap", "pause.quit"), ("wait", 4), ("tap", "quit.yes"),
                           ("scene", 0), ("tap", "main.play"), ("scene", 5), ("tap", "select.prev"), ("wait", 2),
                           ("tap-into", "select.play", 10), ("flight", "level1-too-fast.txt"), ("scene", 6),
                           ("wait", 2), ("tap-into", "lose.retry", 10), ("flight", "level1-tilted.txt"),
                           ("scene", 6), ("end", 20)],
    "empty-tank": TO_LEVEL1 + [("hold", THRUST, 10, 790), ("scene", 6), ("tap", "lose.menu"), ("wait", 4),
                               ("tap", "confirm.yes"), ("scene", 0), ("tap", "main.settings"), ("scene", 3),
                               ("tap", "settings.soundOff"), ("wait", 4), ("tap", "settings.back"), ("scene", 0),
                               ("tap", "main.play"), ("scene", 9), ("tap", "intro.continue"), ("scene", 5),
                               ("tap-into", "select.play", 10), ("hold", THRUST, 10, 790), ("scene", 6), ("end", 10)],
    "at-intro": FIRST_LAUNCH,
    "at-select": FIRST_LAUNCH + [("tap", "intro.continue"), ("scene", 5)],
    "at-settings": [("scene", 0), ("tap", "main.settings"), ("scene", 3)],
    "at-level1": TO_LEVEL1,
    "at-achievements": [("prefs", "i achievement1 1"), ("prefs", "i achievement5 1"), ("prefs", "i audio 1"),
                        ("scene", 0), ("tap", "main.achievements"), ("scene", 8)],
}
# level 21's best results stored (three medals: every star, a time, 50 points): the main menu's
# continue opens the selection on it, its bottom row full
FLOWS["selection-medals"] = [("prefs", "i lastLevel 20"), ("prefs", "i levelGroup 3"),
                             ("prefs", "f levelbest21_time 11.97"), ("prefs", "f levelbest21_starShare 1"),
                             ("prefs", "i levelbest21_landingPoints 50"), ("prefs", "i audio 1"),
                             ("scene", 0), ("tap", "main.play"), ("scene", 5), ("end", 10)]
# every group open and levels 1 to 3 finished: the selection opens on level 4 and steps on to level 20,
# past every picture the level table shares between levels
FLOWS["selection-previews"] = ([("prefs", "i lastLevel 3"), ("prefs", "i levelGroup 3"), ("prefs", "i audio 1"),
                                ("scene", 0), ("tap", "main.play"), ("scene", 5)]
                               + [("tap", "select.next", 6)] * 16 + [("end", 10)])
# the display through the menus, against the same flights started directly (the test copy): level 4's
# landing before its gates (the refused landing's text), level 6's course past its achievement trigger
FLOWS["race-refused"] = [("prefs", "i lastLevel 3"), ("prefs", "i levelGroup 1"), ("prefs", "i audio 1"),
                               ("scene", 0), ("tap", "main.play"), ("scene", 5), ("tap-into", "select.play", 13),
                               ("flight", "level4-skip-gate.txt"), ("end", 20)]
FLOWS["award"] = [("prefs", "i lastLevel 5"), ("prefs", "i levelGroup 2"), ("prefs", "i audio 1"),
                        ("scene", 0), ("tap", "main.play"), ("scene", 5), ("tap-into", "select.play", 15),
                        ("flight", "level6-award-crash.txt"), ("end", 20)]
FLOWS["at-details"] = FLOWS["at-achievements"] + [("hold", BUTTONS["achievements.earned5"], 4, 10)]
# achievements 1 and 5 earned: the screen, 5's details held open and closed, the screen again
FLOWS["achievements"] = FLOWS["at-details"] + [("wait", 6), ("tap", "details.close"), ("wait", 8), ("end", 4)]
TITLES = {
    "settings": "a saved game; the settings: sound off, on, sensitivity low, high, reset, yes, done, back to\n"
                "the main menu.",
    "pause": "level 1 from the first launch; thrust, the pause button, resume, three fingers, quit, no, thrust.",
    "first-launch": "the first launch: main menu, intro, level selection, level 1 landed with every star on the\n"
                    "pad's centre in gold time, the two new achievements, the result page.",
    "second-run": "after first-launch: continue, the selection stepped to levels 5 and 13 (locked, play does\n"
                  "nothing) and back to level 1, landed a second later, the result screen left through its menu button,\n"
                  "level 1 again into the ground.",
    "deaths": "the first launch's landing, next level, level 2 quit through the pause page, level 1 onto the\n"
              "pad too fast, retry, a tilted touch-down.",
    "empty-tank": "level 1 from the first launch held on thrust against the ceiling until the tank is empty, the\n"
                  "death screen's menu, sound off in the settings, the same once more in silence.",
}
# each result screen's new achievements paged through (up to four)
RESULT_PAGES = [("tap", "win.continue"), ("wait", 4)] * 4
# every level in order on one save from the main menu's continue (only the last-level key seeded): level
# 4 first, whose next level shows the group-locked window and leads back to the selection on level 5,
# locked; then levels 1 to 21, each by its result screen's next level, through the new-group windows
# (after level 3, which completes group 1 as level 4 was finished first, and after level 12), to the
# game-finished window after level 21 and its way to the selection
BUTTONS.update({"win.newGroup": (487, 265), "win.levels": (487, 555)})


def progression(level_count):
    # The flow over the level table's `level_count` levels (the play copy's probe logs the number).
    steps = ([("prefs", "i lastLevel 0"), ("scene", 0), ("tap", "main.play"), ("scene", 5)]
             + [("tap", "select.next", 3)] * 3 + [("tap-into", "select.play", 13), ("flight", "level4-land.txt"),
                                                 ("scene", 7)]
             + RESULT_PAGES + [("tap", "win.next"), ("wait", 4), ("tap", "win.levels"), ("scene", 5),
                               ("tap", "select.play", 3), ("wait", 20)]
             + [("tap", "select.prev", 3)] * 4 + [("tap-into", "select.play", 10), ("flight", "level1-land.txt"),
                                                 ("scene", 7)] + RESULT_PAGES)
    for level in range(2, level_count + 1):
        if level in (4, 13):
            steps += [("tap", "win.newGroup"), ("wait", 4)]
        steps += [("tap-into", "win.next", level + 9), ("flight", "level%d-land.txt" % level), ("scene", 7)]
        steps += RESULT_PAGES
    return steps + [("tap", "win.levels"), ("scene", 5), ("end", 10)]


TITLES["progression"] = ("every level in order on one save from the main menu's continue: level 4 first, whose next\n"
                         "level finds group 2 locked (back to the selection, level 5 locked); then levels 1 to 21 by\n"
                         "next level, the new-group windows after 3 and 12, the game-finished window after 21.")
TITLES["selection-medals"] = ("level 21's best results stored: the main menu's continue, the level selection on level 21\n"
                              "with its three medals between the menu and play buttons.")
TITLES["selection-previews"] = ("every group open, levels 1 to 3 finished: the main menu's continue, the level selection on\n"
                                "level 4, \"Gate Run\", then next to each level up to 20 and its preview.")
TITLES["race-refused"] = ("levels 1 to 3 finished: the main menu's continue, the level selection's play on level 4,\n"
                                "its landing before the gates (level4-skip-gate.txt): the refused landing's text.")
TITLES["award"] = ("levels 1 to 5 finished: the main menu's continue, the level selection's play on level 6,\n"
                         "its course past the achievement trigger (level6-award-crash.txt): the achievement's message.")
TITLES["achievements"] = ("achievements 1 and 5 earned before: the main menu's achievements button, the earned\n"
                          "picture of 5 held (its details), their close button, the page of earned and locked pictures.")

if __name__ == "__main__":
    plovex, bundle = sys.argv[1], sys.argv[2]
    for name in sys.argv[3:] or sorted(TITLES):  # the others lead find_taps.py to a screen
        if name == "progression" and name not in FLOWS:
            FLOWS[name] = progression(playlog.run(plovex, bundle, "", 2).levels)
        composer = Composer(plovex, bundle, FLOWS[name])
        composer.compose()
        text = composer.text(composer.frames or composer.anchor, title="Made by compose_flows.py: " + TITLES[name])
        with open(os.path.join(HERE, "menu-%s.txt" % name), "w") as f:
            f.write(text)
        print("menu-%s.txt: %d frames" % (name, composer.frames or composer.anchor), flush=True)
