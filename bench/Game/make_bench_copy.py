#!/usr/bin/env python3
# Writes the benchmark's copy of the game's project description: the game as it is, with one more
# scene at the end of the build settings that holds nothing but a camera (a scene of no objects is not
# written), the baseline the level scenes' load times are measured against. The copy's folder links the project's asset folders, so its relative paths
# read the same files.
# Usage: make_bench_copy.py PROJECT OUT_DIR
import json, os, sys

project, out_dir = sys.argv[1], sys.argv[2]
assets = os.path.dirname(os.path.abspath(project))
os.makedirs(out_dir, exist_ok=True)
for name in sorted(os.listdir(assets)):
    source = os.path.join(assets, name)
    link = os.path.join(out_dir, name)
    if os.path.isdir(source) and not os.path.lexists(link):
        os.symlink(source, link)

with open(project) as f:
    description = json.load(f)
files = description["files"]
main = next(f for f in files if f["file"] == "mainData")["objects"]
levels = next(o for o in main if o["class"] == "BuildSettings")["fields"]["levels"]
empty = len(levels)
levels.append("Assets/Scenes/Empty.scene")
files.append({"file": "sharedassets%d.assets" % empty,
              "objects": [{"class": "PreloadData", "key": "preload", "fields": {"m_Assets": []}}]})
# scene 0 lives in mainData, so scene N's file is level<N-1>; its shared assets file keeps N
files.append({"file": "level%d" % (empty - 1), "objects": [
    {"class": "GameObject", "key": "camera", "fields": {"m_Name": "camera", "m_IsActive": True, "m_Component": [
        [4, {"ref": "cameraTransform"}], [20, {"ref": "cameraCamera"}]]}},
    {"class": "Transform", "key": "cameraTransform", "fields": {"m_GameObject": {"ref": "camera"}}},
    {"class": "Camera", "key": "cameraCamera", "fields": {"m_GameObject": {"ref": "camera"}, "m_Enabled": True}}]})
with open(os.path.join(out_dir, "project.json"), "w") as f:
    json.dump(description, f)
