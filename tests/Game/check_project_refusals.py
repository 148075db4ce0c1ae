#!/usr/bin/env python3
"""The game's project generator (Assets/make_project.py) refuses what it cannot describe. The real data
builder answers once over the game's Managed folder; the generator must write the same project from
that answer as when it asks the builder itself. Then each case edits one part of a copy of the answer
(what a changed script, engine or level table would answer), runs the generator on it and expects
status 1, a message naming the file and the name, and no project.json.
Usage: check_project_refusals.py SOURCE_DIR BUILDER MANAGED_DIR"""
import copy
import json
import os
import subprocess
import sys
import tempfile


def scripts(answer):
    return answer["scriptAssemblies"]["Assembly-CSharp.dll"]


def rename_field(answer, owner, old, new):
    for field in scripts(answer)[owner]["fields"]:
        if field["name"] == old:
            field["name"] = new


def levels(answer):
    return answer["staticValues"]["Settings"]["levels"]


def own_tags(answer):
    return answer["staticValues"]["Tags"]["ownTags"]


def scenes(answer):
    return answer["staticValues"]["Scenes"]


# (what, edit of the answer, expected message)
CASES = [
    ("a script class the scenes use is missing", lambda a: scripts(a).pop("CloudGenerator"),
     "Scripts/Game: no file declares script class CloudGenerator (wanted by clouds in level9)"),
    ("a script class that became abstract", lambda a: scripts(a)["CloudGenerator"].update(abstract=True),
     "Scripts/Game: script class CloudGenerator is abstract (wanted by clouds in level9)"),
    ("a field a scene sets is missing", lambda a: rename_field(a, "PlovexPlayer", "fallSound", "fallNoise"),
     "Scripts/Game: class PlovexPlayer has no serialized field fallSound (wanted by craft in level9)"),
    ("a field of a base class is missing", lambda a: rename_field(a, "MainMenu", "assets", "shared"),
     "Scripts/Game: class MainMenu has no serialized field assets (wanted by screen in mainData)"),
    ("a component class the engine lacks", lambda a: a["classIDs"].pop("AudioListener"),
     "Assets/make_project.py: the engine has no class AudioListener (wanted by mainCameraListener in mainData)"),
    ("a goal that is none of GoalTypes", lambda a: levels(a)[4].update(goalType=7),
     "Scripts/Game: level 4's goal 7 is none of GoalTypes (Land 1, DestroyTargets 2, RescueVictims 3, "
     "Race 4, FinalLevel 5)"),
    ("a goal type that was removed", lambda a: a["staticValues"]["GoalTypes"].pop("FinalLevel"),
     "Scripts/Game: level 21's goal 5 is none of GoalTypes (Land 1, DestroyTargets 2, RescueVictims 3, "
     "Race 4)"),
    ("a level missing from the end of the table", lambda a: levels(a).pop(),
     "Scripts/Game: the level table Settings.levels has no level 21 (Assets/Levels/level21.json lays it out)"),
    ("a level left null", lambda a: levels(a).__setitem__(9, None),
     "Scripts/Game: the level table Settings.levels has no level 9"),
    ("a level at another place", lambda a: levels(a).pop(7),
     "Scripts/Game: Settings.levels[7] describes level 8 (entry i describes level i)"),
    ("a level whose picture shows what the level lacks", lambda a: levels(a)[1].update(pictureIndex=5),
     "Assets/Pictures/make_pictures.py: level picture 5 shows gates, which level 1 (Assets/Levels/level1.json) "
     "lacks"),
    ("a tag the scenes use that the game no longer has", lambda a: own_tags(a).remove("Zone"),
     "Scripts/Game: no tag Zone in Tags.ownTags or the engine's built-in tags (wanted by checker in level9)"),
    ("a built-in tag the engine no longer has", lambda a: a["builtinTags"].pop("Respawn"),
     "Scripts/Game: no tag Respawn in Tags.ownTags or the engine's built-in tags (wanted by spawn in level9)"),
    ("an own tag listed twice", lambda a: own_tags(a).append("Crash"),
     "Scripts/Game: Tags.ownTags lists Crash, which is there twice"),
    ("an own tag that is a built-in one", lambda a: own_tags(a).append("Player"),
     "Scripts/Game: Tags.ownTags lists Player, which is a built-in tag"),
    ("a menu scene the generator has no screen for", lambda a: scenes(a).update(Shop=10),
     "Scripts/Game: scene Scenes.Shop has no screen in Assets/make_project.py"),
    ("a menu scene that Scenes no longer numbers", lambda a: scenes(a).pop("Credits"),
     "Scripts/Game: Scenes has no scene Credits (wanted by Assets/make_project.py)"),
    ("menu scenes with a gap", lambda a: scenes(a).update(Intro=12),
     "Scripts/Game: Scenes.Intro is scene 12; the menu scenes are numbered 0 to 9 in turn"),
]


def generate(source, out, *options):
    run = subprocess.run([sys.executable, os.path.join(source, "Assets", "make_project.py"), out] +
                         list(options), capture_output=True, text=True)
    path = os.path.join(out, "project.json")
    text = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
    return run, text


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__ + "\n")
        return 2
    source, builder, managed = sys.argv[1:]
    # The generator's own question to the builder, without leaving a bytecode cache in the sources.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(source, "Assets"))
    import make_project
    answer = make_project.ask_builder(builder, managed)
    failures = []
    with tempfile.TemporaryDirectory(prefix="project-refusals-") as scratch:
        saved = os.path.join(scratch, "answer.json")
        with open(saved, "w", encoding="utf-8") as f:
            json.dump(answer, f)
        asked, asked_text = generate(source, os.path.join(scratch, "asked"), "--builder", builder,
                                     "--managed", managed)
        read, read_text = generate(source, os.path.join(scratch, "read"), "--catalogue", saved)
        for name, run, text in [("asking the builder", asked, asked_text), ("a saved answer", read, read_text)]:
            if run.returncode != 0 or text is None or run.stderr:
                failures.append("%s: status %d, written %s, stderr %r" % (
                    name, run.returncode, text is not None, run.stderr))
        if asked_text != read_text:
            failures.append("the project from a saved answer differs from the one asking the builder")

        cases = list(CASES)
        missing = os.path.join(scratch, "nowhere", "Managed")
        cases.append(("a builder that cannot answer", None,
                      "Scripts/Game: the data builder could not describe Assembly-CSharp.dll (the managed "
                      "folder \"%s\" does not exist)" % missing))
        for index, (what, edit, expected) in enumerate(cases):
            out = os.path.join(scratch, "case%d" % index)
            if edit is None:
                run, text = generate(source, out, "--builder", builder, "--managed", missing)
            else:
                edited = copy.deepcopy(answer)
                edit(edited)
                path = os.path.join(scratch, "case%d.json" % index)
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(edited, f)
                run, text = generate(source, out, "--catalogue", path)
            message = "make_project.py: %s; no project was written\n" % expected
            if run.returncode != 1 or text is not None or run.stderr != message:
                failures.append("%s: status %d, written %s, stderr %r (expected %r)" % (
                    what, run.returncode, text is not None, run.stderr, message))
    for failure in failures:
        print("FAILED " + failure)
    print("%d of %d cases failed" % (len(failures), len(CASES) + 3))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
