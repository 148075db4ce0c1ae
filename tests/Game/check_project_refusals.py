#!/usr/bin/env python3
"""The game's project generator (Assets/make_project.py) refuses what it cannot describe: each case
edits one source in a copy of the generator's inputs, runs the generator on the copy and expects
status 1, a message naming the file and the name, and no project.json. The untouched copy must build.
Usage: check_project_refusals.py SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (what, C# source under Scripts/Game, pattern, replacement, expected message)
CASES = [
    ("a script class the scenes use is missing", "Scenery.cs", r"\bclass CloudGenerator\b",
     "class CloudMaker",
     "Scripts/Game: no file declares script class CloudGenerator (wanted by clouds in level9)"),
    ("a field a scene sets is missing", "PlovexPlayer.cs", r"\bpublic AudioClip fallSound;",
     "public AudioClip fallNoise;",
     "Scripts/Game/PlovexPlayer.cs: class PlovexPlayer has no serialized field fallSound "
     "(wanted by craft in level9)"),
    ("a field of a base class is missing", "BaseScreen.cs", r"\bpublic MenuBaseAssets assets;",
     "public MenuBaseAssets shared;",
     "Scripts/Game/MainMenu.cs: class MainMenu has no serialized field assets (wanted by screen in mainData)"),
    ("a goal written as a name", "Settings.cs", r'new LevelData\(4, "Gate Run", 4,',
     'new LevelData(4, "Gate Run", GoalTypes.Race,',
     "Scripts/Game/Settings.cs: level 4's goal GoalTypes.Race is not a plain number"),
    ("a level number written as a name", "Settings.cs", r'new LevelData\(7, ',
     'new LevelData(LevelNumbers.Valley, ',
     "Scripts/Game/Settings.cs: the level number LevelNumbers.Valley is not a plain number"),
    ("a level missing from the table", "Settings.cs", r'\s*new LevelData\(21, [^\n]*', "",
     "Scripts/Game/Settings.cs: the level table has no level 21"),
]


def copy_inputs(source, into):
    # What the generator reads: itself and the folders beside it, and the game's C# sources.
    assets = os.path.join(into, "Assets")
    os.makedirs(assets)
    shutil.copy(os.path.join(source, "Assets", "make_project.py"), assets)
    for folder in ("Project", "Levels", "Pictures"):
        shutil.copytree(os.path.join(source, "Assets", folder), os.path.join(assets, folder))
    shutil.copytree(os.path.join(source, "Scripts", "Game"), os.path.join(into, "Scripts", "Game"))


def generate(tree):
    out = os.path.join(tree, "out")
    run = subprocess.run([sys.executable, os.path.join(tree, "Assets", "make_project.py"), out],
                         capture_output=True, text=True)
    return run, os.path.exists(os.path.join(out, "project.json"))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__ + "\n")
        return 2
    source = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="project-refusals-") as scratch:
        tree = os.path.join(scratch, "untouched")
        copy_inputs(source, tree)
        run, written = generate(tree)
        if run.returncode != 0 or not written or run.stderr:
            failures.append("the untouched sources: status %d, written %s, stderr %r" % (
                run.returncode, written, run.stderr))
        for index, (what, name, pattern, replacement, expected) in enumerate(CASES):
            tree = os.path.join(scratch, "case%d" % index)
            copy_inputs(source, tree)
            path = os.path.join(tree, "Scripts", "Game", name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            edited, count = re.subn(pattern, replacement, text)
            if count != 1:
                failures.append("%s: the pattern %r matched %d times in %s" % (what, pattern, count, name))
                continue
            with open(path, "w", encoding="utf-8") as f:
                f.write(edited)
            run, written = generate(tree)
            message = "make_project.py: %s; no project was written\n" % expected
            if run.returncode != 1 or written or run.stderr != message:
                failures.append("%s: status %d, written %s, stderr %r (expected %r)" % (
                    what, run.returncode, written, run.stderr, message))
    for failure in failures:
        print("FAILED " + failure)
    print("%d of %d cases failed" % (len(failures), len(CASES) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
