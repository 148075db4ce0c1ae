#!/usr/bin/env python3
# Checks what the bomb levels' scripts need in the game's generated project description: each bomb
# level (5 to 7, 13 to 15) configures its own level number and the destroy goal, holds fewer bomb
# targets than its ten bombs, each target with a trigger box and an explosion, a thin trigger layer
# for misses and a hint balloon; the craft carries the bomb prefab (the bomb tag, a rigid body, a
# solid collider, an explosion) on a layer that does not collide with the craft's; cannons have their
# barrel and muzzle children and a projectile with a rigid body and the crash tag; the achievement
# triggers 1, 2, 5 and 6 each stand once in the game, in award mode, with a tag bombs fly through.
# Usage: check_bomb_levels.py PROJECT_JSON
import json, sys

BOMB_LEVELS = (5, 6, 7, 13, 14, 15)
AMMO = 10
TAG = {"Crash": 20001, "Bomb": 20005, "Zone": 20009}
CRAFT_LAYER, AMMO_LAYER = 8, 9

description = json.load(open(sys.argv[1]))
files = {f["file"]: {o["key"]: o for o in f["objects"]} for f in description["files"]}
scripts = {o["key"]: o["fields"]["m_ClassName"] for o in files["mainData"].values() if o["class"] == "MonoScript"}
errors = []


def resolve(reference, home):
    name, _, key = reference["ref"].rpartition(":")
    file = name or home
    return file, files[file][key]


def components(file, game_object):
    found = []
    for _, reference in game_object["fields"]["m_Component"]:
        found.append(resolve(reference, file)[1])
    return found


def script_of(component):
    return scripts.get(component["fields"]["m_Script"]["ref"].rpartition(":")[2]) if component["class"] == "MonoBehaviour" else None


def with_script(file, name):
    for o in files[file].values():
        if o["class"] == "MonoBehaviour" and "m_Script" in o["fields"] and script_of(o) == name:
            yield o


def owner(file, component):
    return resolve(component["fields"]["m_GameObject"], file)[1]


def check(condition, message):
    if not condition:
        errors.append(message)


awarded = {}
matrix = next(o for o in files["mainData"].values() if o["class"] == "PhysicsManager")["fields"]["m_LayerCollisionMatrix"]
check(not (matrix[CRAFT_LAYER] >> AMMO_LAYER) & 1 and not (matrix[AMMO_LAYER] >> CRAFT_LAYER) & 1,
      "the craft's layer collides with its ammunition's")
for level in range(1, 22):
    file = "level%d" % (level + 8)
    where = "level %d (%s)" % (level, file)
    attributes = next(with_script(file, "LevelAttributes2D"))["fields"]
    check(attributes["sceneLevel"] == level, "%s: sceneLevel %s" % (where, attributes["sceneLevel"]))
    for trigger in with_script(file, "Achievement"):
        f = trigger["fields"]
        awarded.setdefault(f["achievementId"], []).append(level)
        check(f["counterKey"] == "award", "%s: achievement %d not in award mode" % (where, f["achievementId"]))
        check(owner(file, trigger)["fields"]["m_Tag"] == TAG["Zone"], "%s: achievement trigger tag" % where)
    if level not in BOMB_LEVELS:
        continue
    check(attributes["goalType"] == 2, "%s: goal %s" % (where, attributes["goalType"]))
    targets = list(with_script(file, "BombTarget"))
    check(0 < len(targets) < AMMO, "%s: %d targets for %d bombs" % (where, len(targets), AMMO))
    for target in targets:
        boxes = [c for c in components(file, owner(file, target)) if c["class"] == "BoxCollider"]
        check(len(boxes) == 1 and boxes[0]["fields"].get("m_IsTrigger"), "%s: a target without its trigger box" % where)
        check(target["fields"].get("explosionPrefab"), "%s: a target without its explosion" % where)
    layers = [o for o in files[file].values() if o["class"] == "GameObject" and o["fields"]["m_Name"].endswith("burst layer")]
    check(layers and all(o["fields"]["m_Tag"] == 0 for o in layers), "%s: no untagged burst layer" % where)
    check(any(True for _ in with_script(file, "BalloonHint")), "%s: no hint balloon" % where)
    craft = next(with_script(file, "PlovexPlayer"))
    check(owner(file, craft)["fields"]["m_Layer"] == CRAFT_LAYER, "%s: the craft's layer" % where)
    bomb_file, bomb = resolve(craft["fields"]["bombPrefab"], file)
    parts = components(bomb_file, bomb)
    check(bomb["fields"].get("m_Tag") == TAG["Bomb"] and bomb["fields"].get("m_Layer") == AMMO_LAYER,
          "%s: the bomb's tag or layer" % where)
    check(any(p["class"] == "Rigidbody" for p in parts), "%s: the bomb has no rigid body" % where)
    check(any(p["class"].endswith("Collider") and not p["fields"].get("m_IsTrigger") for p in parts),
          "%s: the bomb has no solid collider" % where)
    check(any(script_of(p) == "BasicBomb" and p["fields"].get("explosionPrefab") for p in parts),
          "%s: the bomb has no script with an explosion" % where)
    for cannon in with_script(file, "BoatCannon"):
        children = {}
        def walk(transform, path):
            for child in transform["fields"].get("m_Children", []):
                t = resolve(child, file)[1]
                name = owner(file, t)["fields"]["m_Name"]
                children[path + name] = True
                walk(t, path + name + "/")
        game_object = owner(file, cannon)
        walk(resolve(game_object["fields"]["m_Component"][0][1], file)[1], "")
        check("Barrel" in children and "Barrel/Muzzle" in children, "%s: a cannon without barrel and muzzle" % where)
        shot_file, shot = resolve(cannon["fields"]["projectilePrefab"], file)
        check(shot["fields"].get("m_Tag") == TAG["Crash"] and
              any(p["class"] == "Rigidbody" for p in components(shot_file, shot)),
              "%s: a cannon's projectile without the crash tag or a rigid body" % where)
check(sorted(awarded) == [1, 2, 5, 6] and all(len(v) == 1 for v in awarded.values()),
      "achievement triggers %s (1, 2, 5 and 6 once each)" % awarded)
for error in errors:
    print("check_bomb_levels.py:", error)
print("bomb levels checked: %d problems; achievement triggers in levels %s" % (len(errors), awarded))
sys.exit(1 if errors else 0)
