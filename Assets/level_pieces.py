# The race and rescue pieces of a level scene, from the level's layout (Assets/Levels/level<N>.json),
# for Assets/make_project.py's level scenes:
#   "gates": [{"order", "position", "size", "direction", "alternate", "arrowAngle", "marker"}]
#       a trigger box of `size` (width, height) at `position` with the gate tag, two posts at its ends
#       (they turn green when the gate counts) and, with `marker` (x, y from the gate), the point the
#       race arrow hangs at; direction and alternate are "up", "down", "left", "right" (or absent)
#   "indicator": [x, y]     the race arrow's first place (it moves to the next gate at once)
#   "signs": [[x, y]]       signs beside the course that topple when hit
#   "water": true           the sea: its surface at the victims' height, down to the bottom of the bounds
#   "victims": [x]          people floating in the sea, pushed by the craft
#   "zones": [{"position", "size"}]   rescue zones (triggers shown as boxes)
#   "floaters": [{"position", "size"}]   crates floating in the sea
# The names in backticks of the scripts (RaceGate, RescueZone, ...) are the fields written here.
import math

TRIGGER_DEPTH = 6
DIRECTIONS = {"up": 2, "down": -2, "right": 1, "left": -1}
# The victims' sea level (Victim.SeaLevel: every victim forces it).
SEA_LEVEL = 8.7
VICTIM_RADIUS = 0.6


def direction(value):
    if value is None:
        return 0
    return DIRECTIONS[value]


def materials(scene):
    # The pieces' materials, made only in levels that hold pieces.
    return {
        "gate": scene.material("gatePost", "Gate", [0.9, 0.2, 0.15, 1]),
        "arrow": scene.material("raceArrow", "Race Arrow", [1, 0.6, 0.1, 1]),
        "sign": scene.material("raceSign", "Race Sign", [0.9, 0.9, 0.8, 1]),
        "water": scene.material("water", "Water", [0.1, 0.35, 0.7, 1]),
        "victim": scene.material("victim", "Victim", [1, 0.45, 0.1, 1]),
        "zone": scene.material("rescueZone", "Rescue Zone", [0.95, 0.9, 0.2, 1]),
        "crate": scene.material("crate", "Crate", [0.55, 0.4, 0.2, 1]),
    }


def add_pieces(scene, layout, user_tag, firework):
    # Adds the layout's race and rescue pieces to the scene; `firework` is the burst prefab the finish
    # and the rescues show.
    keys = ("gates", "signs", "water", "victims", "zones", "floaters")
    if not any(k in layout for k in keys):
        return
    mats = materials(scene)
    for index, gate in enumerate(layout.get("gates", [])):
        add_gate(scene, index, gate, mats, user_tag("Gate"))
    if "indicator" in layout:
        x, y = layout["indicator"]
        arrow = scene.game_object("raceIndicator", name="Race Indicator", position=[x, y, 0])
        arrow.script("RaceIndicator", "Script", {"finishPrefab": firework})
        spinner = scene.game_object("raceSpinner", name="Spinner", position=[1, 0, 0], scale=[2, 0.6, 0.6],
                                    parent="raceIndicator")
        spinner.mesh("Cube", mats["arrow"])
    for index, (x, y) in enumerate(layout.get("signs", [])):
        sign = scene.game_object("sign%d" % index, name="Sign", position=[x, y, 0], scale=[0.4, 3, 0.4])
        sign.mesh("Cube", mats["sign"])
        sign.component("BoxCollider", "Box", {"m_Size": [1, 1, 1]})
        sign.component("Rigidbody", "Body", {"m_Mass": 0.5, "m_Constraints": 56})
        sign.script("RaceSign", "Script")
    bx, by, bw, bh = layout["bounds"]
    if layout.get("water"):
        depth = SEA_LEVEL - by
        # Behind the victims (z from 1 to 4), its top at the sea level.
        sea = scene.game_object("sea", name="Sea", position=[bx + bw / 2, SEA_LEVEL - depth / 2, 2.5],
                                scale=[bw, depth, 3])
        sea.mesh("Cube", mats["water"])
    for index, x in enumerate(layout.get("victims", [])):
        victim = scene.game_object("victim%d" % index, name="Victim", tag=user_tag("Victim"),
                                   position=[x, SEA_LEVEL, 0], scale=[2 * VICTIM_RADIUS] * 3)
        victim.mesh("Sphere", mats["victim"])
        victim.component("SphereCollider", "Sphere", {"m_Radius": 0.5})
        victim.component("Rigidbody", "Body", {"m_Mass": 0.4, "m_Drag": 1.5, "m_Constraints": 56})
        victim.script("Victim", "Script", {"floatHeight": 1.0, "bounceDamp": 0.3})
    for index, zone in enumerate(layout.get("zones", [])):
        x, y = zone["position"]
        w, h = zone["size"]
        handle = scene.game_object("zone%d" % index, name="Rescue Zone", tag=user_tag("Zone"),
                                   position=[x, y, 0], scale=[w, h, 1])
        handle.mesh("Cube", mats["zone"])
        handle.component("BoxCollider", "Box", {"m_Size": [1, 1, TRIGGER_DEPTH], "m_IsTrigger": True})
        handle.script("RescueZone", "Script", {"rescueEffect": firework})
    for index, crate in enumerate(layout.get("floaters", [])):
        x, y = crate["position"]
        w, h = crate["size"]
        handle = scene.game_object("floater%d" % index, name="Crate", position=[x, y, 0], scale=[w, h, 2])
        handle.mesh("Cube", mats["crate"])
        handle.component("BoxCollider", "Box", {"m_Size": [1, 1, 1]})
        handle.component("Rigidbody", "Body", {"m_Mass": 1, "m_Drag": 1, "m_Constraints": 56})
        handle.script("Floater", "Script", {"waterLevel": SEA_LEVEL, "floatHeight": h, "bounceDamp": 0.2})


def add_gate(scene, index, gate, mats, tag):
    x, y = gate["position"]
    w, h = gate["size"]
    key = "gate%d" % index
    fields = {"order": gate["order"], "direction": direction(gate["direction"]),
              "alternateDirection": direction(gate.get("alternate"))}
    if gate.get("arrowAngle"):
        fields["arrowAngle"] = gate["arrowAngle"]
    handle = scene.game_object(key, name="Gate %d" % gate["order"], tag=tag, position=[x, y, 0])
    handle.component("BoxCollider", "Box", {"m_Size": [w, h, TRIGGER_DEPTH], "m_IsTrigger": True})
    handle.script("RaceGate", "Script", fields)
    # The posts stand at the ends of the opening, across the crossing direction.
    vertical = abs(fields["direction"]) == 2
    for end in (-1, 1):
        post = scene.game_object("%sPost%d" % (key, (end + 1) // 2), name="Post",
                                 position=[end * w / 2, 0, 0] if vertical else [0, end * h / 2, 0],
                                 scale=[0.6, 0.6, 1.5], parent=key)
        post.mesh("Cube", mats["gate"])
    if "marker" in gate:
        mx, my = gate["marker"]
        scene.game_object(key + "Marker", name="Marker", position=[mx, my, 0], parent=key)
