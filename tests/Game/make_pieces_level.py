#!/usr/bin/env python3
"""Writes the project of the race, rescue and marker check: the flight check's level
(tests/Game/flight.json) with its craft parked on the launch, the game's tags, and the PiecesProbe
fixture, which builds gates, an indicator, rescue zones, victims, floaters and markers at run time and
plays its case tables (tests/Game/Fixtures/PiecesProbes.cs). The shared assets hold the finish and
rescue-effect prefab.
Usage: make_pieces_level.py FLIGHT_JSON OUT_JSON"""
import copy
import json
import sys

# The game's tags, in the game project's order (Assets/make_project.py).
TAGS = ["Pilot", "Crash", "Debris", "Launch", "Gate", "Bomb", "SelfDestruct", "Victim", "Collectable", "Zone"]
SCRIPTS = [("RaceGateScript", "RaceGate", ""), ("RaceIndicatorScript", "RaceIndicator", ""),
           ("RaceSignScript", "RaceSign", ""), ("VictimScript", "Victim", ""),
           ("RescueZoneScript", "RescueZone", ""), ("FloaterScript", "Floater", ""),
           ("CollectableCasterScript", "CollectableCaster", ""), ("SpawnPointScript", "SpawnPoint", ""),
           ("SwitchNodeScript", "SwitchNode", ""), ("AnimationTesterScript", "AnimationTester", ""),
           ("PiecesDriverScript", "PiecesDriver", "QueltGameTest"),
           ("PiecesProbeScript", "PiecesProbe", "QueltGameTest")]


def script(key, name, namespace):
    return {"class": "MonoScript", "key": key,
            "fields": {"m_Name": name, "m_ClassName": name, "m_Namespace": namespace,
                       "m_AssemblyName": "Assembly-CSharp.dll"}}


def main():
    flight = json.load(open(sys.argv[1]))
    files = {f["file"]: f for f in flight["files"]}
    main_data = copy.deepcopy(files["mainData"])
    objects = main_data["objects"]
    by_key = {o["key"]: o for o in objects}
    by_key["player"]["fields"]["productName"] = "Pieces Check"
    by_key["tags"]["fields"]["tags"] = TAGS
    by_key["build"]["fields"]["levels"] = ["Assets/Scenes/driver.scene", "Assets/Scenes/pieces.scene"]
    for key, name, namespace in SCRIPTS:
        objects.append(script(key, name, namespace))
        by_key["scriptManager"]["fields"]["m_Scripts"].append({"ref": key})
    by_key["driverScript"]["fields"]["m_Script"] = {"ref": "PiecesDriverScript"}

    level = copy.deepcopy(files["level0"])
    scene = {o["key"]: o for o in level["objects"]}
    scene["craftScript"]["fields"]["explosionPrefab"] = {"ref": "sharedassets1.assets:effect"}
    probe = scene["probeScript"]["fields"]
    probe["m_Script"] = {"ref": "mainData:PiecesProbeScript"}
    probe["effectPrefab"] = {"ref": "sharedassets1.assets:effect"}
    shared = {"file": "sharedassets1.assets", "objects": [
        {"class": "PreloadData", "key": "preload", "fields": {"m_Assets": [{"ref": "effect"}]}},
        {"class": "GameObject", "key": "effect", "fields": {"m_Name": "Effect", "m_IsActive": True,
                                                            "m_Component": [[4, {"ref": "effectTransform"}]]}},
        {"class": "Transform", "key": "effectTransform", "fields": {"m_GameObject": {"ref": "effect"}}}]}
    out = [main_data, files["sharedassets0.assets"], level, shared]
    json.dump({"files": out}, open(sys.argv[2], "w"), indent=None)


if __name__ == "__main__":
    main()
