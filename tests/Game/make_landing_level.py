#!/usr/bin/env python3
"""Writes the landing check's project: the flight check's level (tests/Game/flight.json) with a landing
pad under the velocity checker and the craft hanging just above it, in five drops:
  1 soft (the checker's speed held at -10.99), with the display's digit and icon pictures
  2 hard (dropped from high up)        3 tilted            4 a bomb level with a target left and no bombs
  5 tilted while the checker recorded exactly -11.0
then the death screen (6) and the result screen (7), played by the HudProbes fixtures.
Usage: make_landing_level.py FLIGHT_JSON OUT_JSON"""
import copy
import json
import sys

PAD = (20.0, 1.0)        # the pad's centre; its top is at y = 1.5, the checker (y 1.5..2.5) sits on it
SOFT_HEIGHT = 4.6        # the craft's centre: its bottom 1.6 above the pad
HARD_HEIGHT = 14.0


def picture(key, name, rgba):
    return {"class": "Texture2D", "key": key,
            "fields": {"m_Name": name, "m_Width": 2, "m_Height": 2, "m_CompleteImageSize": 16, "m_TextureFormat": 4,
                       "m_ImageCount": 1, "m_TextureDimension": 2, "m_MipMap": False, "image data": list(rgba) * 4}}


# Digit n is (20n, 255 - 20n, 40, 255); 10 the slash, 11 the colon; the icons grey.
def digit_colour(n):
    return (20 * n, 255 - 20 * n, 40, 255)


def script(key, name, namespace=""):
    return {"class": "MonoScript", "key": key,
            "fields": {"m_Name": name, "m_ClassName": name, "m_Namespace": namespace, "m_AssemblyName": "Assembly-CSharp.dll"}}


def game_object(key, name, components, tag=0):
    return {"class": "GameObject", "key": key,
            "fields": {"m_Name": name, "m_IsActive": True, "m_Tag": tag, "m_Layer": 0, "m_Component": components}}


def transform(key, owner, position):
    return {"class": "Transform", "key": key, "fields": {"m_GameObject": {"ref": owner}, "m_LocalPosition": list(position)}}


def behaviour(key, owner, script_key, **fields):
    f = {"m_GameObject": {"ref": owner}, "m_Enabled": True, "m_Script": {"ref": "mainData:" + script_key}}
    f.update(fields)
    return {"class": "MonoBehaviour", "key": key, "fields": f}


def drop_scene(template, number, height, probe_fields, shared, with_pictures=False, bomb_target=False):
    objects = copy.deepcopy(template)
    by_key = {o["key"]: o for o in objects}
    for key in ("spawnTransform", "craftTransform"):
        by_key[key]["fields"]["m_LocalPosition"] = [PAD[0], height, 0]
    by_key["craftScript"]["fields"]["explosionPrefab"] = {"ref": shared + ":explosion"}
    probe = by_key["probeScript"]
    probe["fields"]["m_Script"] = {"ref": "mainData:LandingProbeScript"}
    probe["fields"].update(probe_fields)
    objects += [
        game_object("pad", "pad", [[4, {"ref": "padTransform"}], [65, {"ref": "padBox"}], [114, {"ref": "padScript"}]]),
        transform("padTransform", "pad", (PAD[0], PAD[1], 0)),
        {"class": "BoxCollider", "key": "padBox", "fields": {"m_GameObject": {"ref": "pad"}, "m_Size": [6, 1, 4]}},
        behaviour("padScript", "pad", "LandingPadScript", fireworkPrefab={"ref": shared + ":explosion"}),
    ]
    if bomb_target:
        # A target's trigger box, which its script centres on the target's foot.
        objects += [game_object("target", "target", [[4, {"ref": "targetTransform"}], [65, {"ref": "targetBox"}],
                                                     [114, {"ref": "targetScript"}]]),
                    transform("targetTransform", "target", (-60, 0, 0)),
                    {"class": "BoxCollider", "key": "targetBox", "fields": {"m_GameObject": {"ref": "target"},
                                                                           "m_IsTrigger": True}},
                    behaviour("targetScript", "target", "BombTargetScript")]
    if with_pictures:
        level = by_key["levelScript"]["fields"]
        level["digits"] = [{"ref": "mainData:digit%d" % n} for n in range(12)]
        level["hudIcons"] = [{"ref": "mainData:icon"} for _ in range(5)]
    return {"file": "level%d" % (number - 1), "objects": objects}


def screen_scene(number, probe_key):
    return {"file": "level%d" % (number - 1), "objects": [
        game_object("camera", "camera", [[4, {"ref": "cameraTransform"}], [20, {"ref": "camCamera"}]], tag=5),
        transform("cameraTransform", "camera", (0, 0, -30)),
        {"class": "Camera", "key": "camCamera", "fields": {"m_GameObject": {"ref": "camera"}, "m_Enabled": True, "m_ClearFlags": 2}},
        game_object("probe", "probe", [[4, {"ref": "probeTransform"}], [114, {"ref": "probeScript"}]]),
        transform("probeTransform", "probe", (0, 0, 0)),
        behaviour("probeScript", "probe", probe_key)]}


def shared_assets(number):
    return {"file": "sharedassets%d.assets" % number, "objects": [
        {"class": "PreloadData", "key": "preload", "fields": {"m_Assets": [{"ref": "explosion"}]}},
        {"class": "GameObject", "key": "explosion", "fields": {"m_Name": "Explosion", "m_IsActive": True,
                                                               "m_Component": [[4, {"ref": "explosionTransform"}]]}},
        {"class": "Transform", "key": "explosionTransform", "fields": {"m_GameObject": {"ref": "explosion"}}}]}


def main():
    flight = json.load(open(sys.argv[1]))
    files = {f["file"]: f for f in flight["files"]}
    main_data = copy.deepcopy(files["mainData"])
    objects = main_data["objects"]
    by_key = {o["key"]: o for o in objects}
    by_key["player"]["fields"]["productName"] = "Landing Check"
    by_key["build"]["fields"]["levels"] = ["Assets/Scenes/s%d.scene" % n for n in range(8)]
    extra = [("LandingPadScript", "LandingPad", ""), ("BombTargetScript", "BombTarget", ""),
             ("HudDriverScript", "HudDriver", "QueltGameTest"), ("LandingProbeScript", "LandingProbe", "QueltGameTest"),
             ("HudResultProbeScript", "HudResultProbe", "QueltGameTest"),
             ("HudDeathProbeScript", "HudDeathProbe", "QueltGameTest")]
    for key, name, namespace in extra:
        objects.append(script(key, name, namespace))
        by_key["scriptManager"]["fields"]["m_Scripts"].append({"ref": key})
    by_key["driverScript"]["fields"]["m_Script"] = {"ref": "HudDriverScript"}
    for n in range(12):
        objects.append(picture("digit%d" % n, str(n) if n < 10 else ("slash" if n == 10 else "colon"), digit_colour(n)))
    objects.append(picture("icon", "icon", (128, 128, 128, 255)))

    # Build index n is the file level(n - 1) with its sharedassets n; each drop scene gets its own
    # copy of the template's explosion there.
    template = files["level0"]["objects"]
    out = [main_data, {"file": "sharedassets0.assets",
                       "objects": [{"class": "PreloadData", "key": "preload", "fields": {"m_Assets": []}}]}]
    drops = {1: (SOFT_HEIGHT, {"forcedDescent": -10.99}, True, False),
             2: (HARD_HEIGHT, {}, False, False),
             3: (SOFT_HEIGHT, {"tilt": 60.0}, False, False),
             4: (SOFT_HEIGHT, {"emptyBombBay": True}, False, True),
             5: (SOFT_HEIGHT, {"tilt": 60.0, "forcedDescent": -11.0}, False, False)}
    for number in range(1, 8):
        if number in drops:
            height, fields, pictures, target = drops[number]
            out.append(drop_scene(template, number, height, fields, "sharedassets%d.assets" % number, pictures, target))
        else:
            out.append(screen_scene(number, "HudDeathProbeScript" if number == 6 else "HudResultProbeScript"))
        out.append(shared_assets(number))
    json.dump({"files": out}, open(sys.argv[2], "w"), indent=None)


if __name__ == "__main__":
    main()
