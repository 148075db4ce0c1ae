#!/usr/bin/env python3
# Writes a test copy of the game's project description: scene 0 gains a driver that starts level 1,
# every level gains the flight probe that logs the craft each frame and the layout probe.
# The copy's folder links the project's asset folders, so its relative paths read the same files.
# With --play the copy is the game as a player meets it (no driver: scene 0 is the main menu), with
# the play probe (GameProbe) in every scene.
# Usage: make_game_copy.py PROJECT OUT_DIR [--play]
import json, os, sys

project, out_dir = sys.argv[1], sys.argv[2]
play = "--play" in sys.argv[3:]
assets = os.path.dirname(os.path.abspath(project))
os.makedirs(out_dir, exist_ok=True)
for name in sorted(os.listdir(assets)):
    source = os.path.join(assets, name)
    link = os.path.join(out_dir, name)
    if not os.path.isdir(source):
        continue
    if os.path.islink(link) and os.readlink(link) != source:
        os.remove(link)  # a link left by an earlier layout of the project folder
    if not os.path.lexists(link):
        os.symlink(source, link)

with open(project) as f:
    description = json.load(f)
files = {f["file"]: f["objects"] for f in description["files"]}
main = files["mainData"]
for name in (("GameProbe",) if play else ("GameDriver", "FlightProbe", "LayoutProbe")):
    main.append({"class": "MonoScript", "key": name + "Script", "fields": {
        "m_Name": name, "m_ClassName": name, "m_Namespace": "QueltGameTest", "m_AssemblyName": "Assembly-CSharp.dll"}})
    next(o for o in main if o["class"] == "MonoManager")["fields"]["m_Scripts"].append({"ref": name + "Script"})

def scripted(objects, key, script):
    objects += [
        {"class": "GameObject", "key": key, "fields": {"m_Name": key, "m_IsActive": True, "m_Component": [
            [4, {"ref": key + "Transform"}], [114, {"ref": key + "Behaviour"}]]}},
        {"class": "Transform", "key": key + "Transform", "fields": {"m_GameObject": {"ref": key}}},
        {"class": "MonoBehaviour", "key": key + "Behaviour", "fields": {
            "m_GameObject": {"ref": key}, "m_Enabled": True, "m_Script": {"ref": "mainData:" + script}}}]

if play:
    for scene in ["mainData"] + sorted(f for f in files if f.startswith("level")):
        scripted(files[scene], "playProbe", "GameProbeScript")
else:
    scripted(main, "testDriver", "GameDriverScript")
    # Every level scene (level file 9 is scene 10, level 1), as many as the level table has.
    for scene in sorted(f for f in files if f.startswith("level") and int(f[5:]) >= 9):
        scripted(files[scene], "probe", "FlightProbeScript")
        scripted(files[scene], "layoutProbe", "LayoutProbeScript")
with open(os.path.join(out_dir, "project.json"), "w") as f:
    json.dump(description, f)
