# The objects of bomb levels (the craft's bombs, bomb targets, the thin trigger layers where misses
# burst, cannons and their projectiles, destructible scenery), the craft's bullets, and what any level
# may hold besides: achievement triggers and hint balloons. make_project.py calls these for every level
# scene; a layout without the keys gets none of them.
#
# Layout keys (boxes by centre and full size, as in make_project.py's terrain):
#   "targets": [[x, y], ...]           a bomb target standing on y (its trigger box rises 2.34 from there)
#   "burstLayers": [box, ...]          thin triggers a falling bomb bursts in (laid over the ground)
#   "cannons": [{"position": [x, y], "range": r, "interval": s, "firstDelay": s, "randomize": b}, ...]
#   "destructibles": [box, ...]        scenery that goes when told to die
#   "achievements": [{"id": n, "position": [x, y], "size": [w, h]}, ...]   award-mode triggers
#   "balloon": [x, y]                  a hint balloon
#   "decor": [box, ...]                rock seen behind the flight plane (z 5), without a collider
import math

# Layers: the craft's and the one of what it fires, which do not collide with each other (a bomb or
# bullet appears right below the craft and falls from there).
CRAFT_LAYER = 8
AMMO_LAYER = 9


# The sea's layer (the engine's built-in "Water", level_pieces.WATER_LAYER).
WATER_LAYER = 4


def layer_collision_matrix():
    # Every layer collides with every other except the craft's with its ammunition's, and the sea's
    # with anything but those two: the craft crashes in it and its bullets sink, while victims, crates
    # and rescue zones float in it by their own buoyancy.
    rows = [0xFFFFFFFF] * 32
    rows[CRAFT_LAYER] &= ~(1 << AMMO_LAYER) & 0xFFFFFFFF
    rows[AMMO_LAYER] &= ~(1 << CRAFT_LAYER) & 0xFFFFFFFF
    for layer in range(32):
        if layer not in (CRAFT_LAYER, AMMO_LAYER, WATER_LAYER):
            rows[layer] &= ~(1 << WATER_LAYER) & 0xFFFFFFFF
    rows[WATER_LAYER] = (1 << CRAFT_LAYER) | (1 << AMMO_LAYER)
    return rows


def ammo_prefabs(scene, mats, explosion):
    # The craft's bomb and bullet prefabs in the level's shared assets; answers their references.
    s = scene.shared
    bomb = scene.game_object("bomb", name="Bomb", tag="Bomb", file=s)
    bomb.fields["m_Layer"] = AMMO_LAYER
    bomb.component("Rigidbody", "Body", {"m_Mass": 1, "m_CollisionDetection": 1})
    # The body hangs half a unit below the release point, clear of the craft's box.
    bomb.component("SphereCollider", "Sphere", {"m_Radius": 0.35, "m_Center": [0, -0.5, 0]})
    bomb.script("BasicBomb", "Script", {"explosionPrefab": ref(explosion)})
    shell = scene.game_object("bombShell", name="Shell", position=[0, -0.5, 0], scale=[0.7, 0.7, 0.7],
                              parent="bomb", file=s)
    shell.fields.pop("m_Tag")
    shell.fields["m_Layer"] = AMMO_LAYER
    shell.mesh("Sphere", mats["bomb"])
    bullet = scene.game_object("bullet", name="Bullet", file=s)
    bullet.fields.pop("m_Tag")
    bullet.fields["m_Layer"] = AMMO_LAYER
    bullet.component("Rigidbody", "Body", {"m_Mass": 0.5, "m_CollisionDetection": 1})
    bullet.component("SphereCollider", "Sphere", {"m_Radius": 0.25, "m_Center": [0, -0.5, 0]})
    bullet.script("BasicBullet", "Script", {"destroyOnCollision": True})
    # A brass bullet, nose down: the craft drops it (it falls from where it appears).
    for part, mesh, material, position, scale in [
            ("bulletCase", "Capsule", "brass", [0, -0.35, 0], [0.34, 0.3, 0.34]),
            ("bulletNose", "Sphere", "lead", [0, -0.66, 0], [0.34, 0.42, 0.34])]:
        piece = scene.game_object(part, name=part, position=position, scale=scale, parent="bullet", file=s)
        piece.fields.pop("m_Tag")
        piece.fields["m_Layer"] = AMMO_LAYER
        piece.mesh(mesh, mats[material])
    scene.preload += ["bomb", "bullet"]
    return scene.shared_ref("bomb"), scene.shared_ref("bullet")


def ref(key):
    return {"ref": key}


def projectile_prefab(scene, mats):
    # A cannon's shot: a gravity-free ball that crashes the craft it hits.
    s = scene.shared
    shot = scene.game_object("cannonShot", name="Cannon Shot", tag="Crash", scale=[0.6, 0.6, 0.6], file=s)
    shot.component("Rigidbody", "Body", {"m_Mass": 0.2, "m_UseGravity": False, "m_CollisionDetection": 1})
    shot.component("SphereCollider", "Sphere", {"m_Radius": 0.5})
    shot.mesh("Sphere", mats["shot"])
    scene.preload.append("cannonShot")
    return scene.shared_ref("cannonShot")


def plain_box(scene, key, spec, material, tag, trigger):
    x, y = spec["position"]
    w, h = spec["size"]
    handle = scene.game_object(key, name=spec.get("name", key), tag=tag, position=[x, y, 0], scale=[w, h, 6])
    if material:
        handle.mesh("Cube", material)
    handle.component("BoxCollider", "Box", {"m_Size": [1, 1, 1], "m_IsTrigger": trigger})
    return handle


def level_objects(scene, layout, mats, explosion):
    # The layout's bomb-level objects, achievement triggers and balloon.
    for index, (x, y) in enumerate(layout.get("targets", [])):
        key = "target%d" % index
        target = scene.game_object(key, name="Bomb Target", tag="Untagged", position=[x, y, 0])
        # The script moves the box's centre to (0, 1.17, 0): the box stands on the target's foot.
        target.component("BoxCollider", "Box", {"m_Size": [3, 2.34, 6], "m_IsTrigger": True})
        target.script("BombTarget", "Script", {"explosionPrefab": ref(explosion)})
        body = scene.game_object(key + "Body", name="Bunker", position=[0, 0.9, 0], scale=[2.6, 1.8, 2.6],
                                 parent=key)
        body.mesh("Cube", mats["target"])
    for index, spec in enumerate(layout.get("burstLayers", [])):
        plain_box(scene, "burstLayer%d" % index, spec, None, "Untagged", True)
    for index, spec in enumerate(layout.get("decor", [])):
        x, y = spec["position"]
        w, h = spec["size"]
        decor = scene.game_object("decor%d" % index, name=spec.get("name", "decor"), tag="Untagged",
                                  position=[x, y, 5], scale=[w, h, 2])
        decor.mesh("Cube", mats["rock"])
    for index, spec in enumerate(layout.get("destructibles", [])):
        handle = plain_box(scene, "destructible%d" % index, spec, mats["crate"], "Crash", False)
        handle.script("Destructible", "Script")
    cannons = layout.get("cannons", [])
    shot = projectile_prefab(scene, mats) if cannons else None
    for index, spec in enumerate(cannons):
        key = "cannon%d" % index
        x, y = spec["position"]
        cannon = scene.game_object(key, name="Cannon", tag="Crash", position=[x, y, 0])
        cannon.mesh("Cube", mats["cannon"])
        cannon.component("BoxCollider", "Box", {"m_Size": [1, 1, 1]})
        cannon.script("BoatCannon", "Script", {
            "projectilePrefab": ref(shot), "range": spec.get("range", 20.0),
            "interval": spec.get("interval", 4.0), "firstDelay": spec.get("firstDelay", 5.0),
            "randomize": spec.get("randomize", False)})
        barrel = scene.game_object(key + "Barrel", name="Barrel", position=[0, 0.6, 0], parent=key)
        barrel.fields.pop("m_Tag")
        # The barrel looks at the craft and then turns a quarter about its up axis: its -x axis points
        # at the craft, so the muzzle (where shots appear) stays in the flight plane.
        barrel_body = scene.game_object(key + "BarrelBody", name="Barrel Body", position=[-0.6, 0, 0],
                                        scale=[1.4, 0.4, 0.4], parent=key + "Barrel")
        barrel_body.mesh("Cube", mats["cannon"])
        scene.game_object(key + "Muzzle", name="Muzzle", position=[-1.6, 0, 0], parent=key + "Barrel")
    for index, spec in enumerate(layout.get("achievements", [])):
        x, y = spec["position"]
        w, h = spec.get("size", [3, 3])
        key = "achievement%d" % index
        # The zone tag: bombs fly through the trigger.
        trigger = scene.game_object(key, name="Achievement %d" % spec["id"], tag="Zone",
                                    position=[x, y, 0])
        trigger.component("BoxCollider", "Box", {"m_Size": [w, h, 6], "m_IsTrigger": True})
        trigger.script("Achievement", "Script", {"achievementId": spec["id"], "counterKey": "award",
                                                  "awardSound": ref(scene.shared_ref("starCollect"))})
    if "balloon" in layout:
        x, y = layout["balloon"]
        balloon = scene.game_object("balloon", name="Hint Balloon", tag="Zone", position=[x, y, 0])
        balloon.mesh("Sphere", mats["balloon"])
        balloon.component("SphereCollider", "Sphere", {"m_Radius": 0.5, "m_IsTrigger": True})
        balloon.script("BalloonHint", "Script")
        pointer = scene.game_object("balloonPointer", name="Pointer", parent="balloon")
        pointer.fields.pop("m_Tag")
        tip = scene.game_object("balloonPointerTip", name="Pointer Tip", position=[0, 1.0, 0],
                                scale=[0.15, 0.8, 0.15], parent="balloonPointer")
        tip.mesh("Cube", mats["balloon"])
