# The race and rescue pieces of a level scene, from the level's layout (Assets/Levels/level<N>.json),
# for Assets/make_project.py's level scenes:
#   "gates": [{"order", "position", "size", "direction", "alternate", "arrowAngle", "marker"}]
#       a trigger box of `size` (width, height) at `position` with the gate tag, drawn as a gate a player
#       reads from across the level: red and white pylons beyond both ends of the opening with beacons
#       at its edges, a dashed line across it, and a sign with the gate's number and the direction it is
#       crossed in (all turn green when the gate counts); the marker (x, y from the gate, default its
#       centre) is where the race indicator stands
#       direction and alternate are "up", "down", "left", "right" (or absent)
#   "indicator": [x, y]     the race indicator's first place (it moves to the next gate at once): a
#                           glowing frame round the next gate's opening and a large arrow through it
#   "signs": [[x, y]]       signs beside the course that topple when hit
#   "water": true           the sea, from its surface at the victims' height down to the bottom of the
#                           bounds: a crash for the craft that touches it (victims, crates and zones do
#                           not collide with it; the craft's bullets sink in it)
#   "victims": [x]          people floating upright in the sea, waving; the craft pushes them
#   "zones": [{"position", "size"}]   rescue zones: a trigger over a yellow patch of sea between two
#                           buoys, under a sign on a pole
#   "floaters": [{"position", "size"}]   crates floating in the sea
# The names in backticks of the scripts (RaceGate, RescueZone, ...) are the fields written here.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Meshes"))
import scenery  # noqa: E402

TRIGGER_DEPTH = 6
DIRECTIONS = {"up": 2, "down": -2, "right": 1, "left": -1}
# The turn of a gate's direction arrow (drawn pointing right) about the view axis.
ARROW_TURNS = {1: 0, -1: 180, 2: 90, -2: 270}
# The victims' sea level (Victim.SeaLevel: every victim forces it).
SEA_LEVEL = 8.7
# The layer of the sea (the engine's built-in "Water"): it collides with the craft and its ammunition
# only (bomb_level.layer_collision_matrix).
WATER_LAYER = 4

# A gate's pylons: this many bands of this length beyond each end of the opening, this thick.
PYLON_BANDS, PYLON_BAND, PYLON_WIDTH = 3, 1.2, 1.3
SIGN_SIZE = 2.6
# The race indicator's frame encloses an opening of this length (every gate's is 8) crossed through
# its short side; its arrow is this long.
INDICATOR_OPENING, INDICATOR_ARROW = 8.0, 7.0

# A victim, drawn at FIGURE times the sizes below: its origin is the waist, the waterline at the chest
# (VICTIM_WATERLINE above the origin), where the buoyancy lifts it: with a 0.4 mass and the lift
# applied every 0.06 s for one 0.02 s physics step, it rests with the lift point 0.2 x floatHeight
# under the surface.
FIGURE = 1.5
VICTIM_MASS, VICTIM_FLOAT_HEIGHT = 0.4, 1.0
VICTIM_WATERLINE = 0.6 * FIGURE
VICTIM_LIFT_POINT = VICTIM_WATERLINE - 0.2 * VICTIM_FLOAT_HEIGHT
VICTIM_REST = SEA_LEVEL - VICTIM_WATERLINE
# Its collider: a capsule from the legs to the raised hands.
VICTIM_RADIUS, VICTIM_LOW, VICTIM_HIGH = 0.45 * FIGURE, -1.0 * FIGURE, 1.75 * FIGURE


def direction(value):
    if value is None:
        return 0
    return DIRECTIONS[value]


SIGN_SHADER = ('Shader "Plovex/Sign" { Properties { _Color ("Tint", Color) = (1,1,1,1) '
               '_MainTex ("Picture", 2D) = "white" {} } SubShader { Tags { "Queue" = "Transparent" } Pass { '
               'Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Lighting Off '
               'SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } } }')


def materials(scene, shared):
    # The pieces' materials, made only in levels that hold pieces. The signs and the indicator are
    # unlit (their pictures as drawn, tinted by the material's colour: a passed gate turns green).
    sign = shared.sign_shader
    picture = shared.scenery_picture
    mats = {
        "gateRed": scene.material("gateRed", "Gate Red", [0.9, 0.16, 0.12, 1]),
        "gateWhite": scene.material("gateWhite", "Gate White", [0.95, 0.95, 0.92, 1]),
        "beacon": scene.material("gateBeacon", "Gate Beacon", [1, 0.85, 0.2, 1]),
        "gateLine": scene.material("gateLine", "Gate Line", [1, 1, 1, 0.85], texture=picture("gateLine"),
                                   shader_ref=sign),
        "gateArrow": scene.material("gateArrow", "Gate Arrow", [1, 1, 1, 1], texture=picture("gateArrow"),
                                    shader_ref=sign),
        "arrowShaft": scene.material("raceArrowShaft", "Race Arrow Shaft", [1, 0.92, 0.6, 1], shader_ref=sign),
        "arrowHead": scene.material("raceArrowHead", "Race Arrow Head", [1, 0.55, 0.1, 1], shader_ref=sign),
        "frame": scene.material("raceFrame", "Race Frame", [1, 0.9, 0.2, 0.9], shader_ref=sign),
        "sign": scene.material("raceSign", "Race Sign", [0.9, 0.9, 0.8, 1]),
        "seaFace": scene.material("seaFace", "Sea", [1, 1, 1, 0.7], texture=picture("water"), shader_ref=sign),
        "seaTop": scene.material("seaTop", "Sea Surface", [0.55, 0.8, 1, 0.45], texture=picture("water"),
                                 shader_ref=sign),
        "seaDeep": scene.material("seaDeep", "Deep Sea", [0.07, 0.22, 0.45, 1]),
        "skin": scene.material("victimSkin", "Skin", [1, 0.8, 0.62, 1]),
        "hair": scene.material("victimHair", "Hair", [0.35, 0.2, 0.1, 1]),
        "vest": scene.material("victimVest", "Life Vest", [1, 0.42, 0.08, 1]),
        "trousers": scene.material("victimTrousers", "Trousers", [0.2, 0.3, 0.6, 1]),
        "zone": scene.material("rescueZone", "Rescue Zone", [1, 0.86, 0.15, 0.55], shader_ref=sign),
        "buoyRed": scene.material("buoyRed", "Buoy Red", [0.9, 0.18, 0.12, 1]),
        "buoyWhite": scene.material("buoyWhite", "Buoy White", [0.95, 0.95, 0.95, 1]),
        "pole": scene.material("signPole", "Sign Pole", [0.5, 0.5, 0.55, 1]),
        "rescueSign": scene.material("rescueSign", "Rescue Sign", [1, 1, 1, 1], texture=picture("rescueSign"),
                                     shader_ref=sign),
        "crate": scene.material("crate", "Crate", [0.55, 0.4, 0.2, 1]),
    }
    for order in range(1, 7):
        mats["gateNumber%d" % order] = scene.material("gateNumber%d" % order, "Gate Number %d" % order, [1, 1, 1, 1],
                                                      texture=picture("gateNumber%d" % order), shader_ref=sign)
    return mats


def z_turn(degrees):
    half = math.radians(degrees) / 2
    return {"x": 0, "y": 0, "z": round(math.sin(half), 7), "w": round(math.cos(half), 7)}


def add_pieces(scene, layout, user_tag, firework, shared):
    # Adds the layout's race and rescue pieces to the scene; `firework` is the burst prefab the finish
    # and the rescues show.
    keys = ("gates", "signs", "water", "victims", "zones", "floaters")
    if not any(k in layout for k in keys):
        return
    mats = materials(scene, shared)
    for index, gate in enumerate(layout.get("gates", [])):
        add_gate(scene, index, gate, mats, user_tag("Gate"))
    if "indicator" in layout:
        add_indicator(scene, layout["indicator"], mats, firework)
    for index, (x, y) in enumerate(layout.get("signs", [])):
        sign = scene.game_object("sign%d" % index, name="Sign", position=[x, y, 0], scale=[0.4, 3, 0.4])
        sign.mesh("Cube", mats["sign"])
        sign.component("BoxCollider", "Box", {"m_Size": [1, 1, 1]})
        sign.component("Rigidbody", "Body", {"m_Mass": 0.5, "m_Constraints": 56})
        sign.script("RaceSign", "Script")
    if layout.get("water"):
        add_sea(scene, layout, mats, user_tag("Crash"))
    for index, x in enumerate(layout.get("victims", [])):
        add_victim(scene, index, x, mats, user_tag("Victim"))
    for index, zone in enumerate(layout.get("zones", [])):
        add_zone(scene, index, zone, mats, user_tag("Zone"), firework)
    for index, crate in enumerate(layout.get("floaters", [])):
        x, y = crate["position"]
        w, h = crate["size"]
        handle = scene.game_object("floater%d" % index, name="Crate", position=[x, y, 0], scale=[w, h, 2])
        handle.mesh("Cube", mats["crate"])
        handle.component("BoxCollider", "Box", {"m_Size": [1, 1, 1]})
        handle.component("Rigidbody", "Body", {"m_Mass": 1, "m_Drag": 1, "m_Constraints": 56})
        handle.script("Floater", "Script", {"waterLevel": SEA_LEVEL, "floatHeight": h, "bounceDamp": 0.2})


def along(vertical_opening, a, b=0.0):
    # A point a along the opening's axis and b across it, in the gate's frame.
    return [b, a, 0] if vertical_opening else [a, b, 0]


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
    # A gate crossed sideways (right or left) has its opening upright; one crossed up or down, lying.
    vertical = abs(fields["direction"]) != 2
    half = (h if vertical else w) / 2
    turn = None if vertical else z_turn(90)
    for end in (-1, 1):
        for band in range(PYLON_BANDS):
            offset = end * (half + PYLON_BAND * (band + 0.5))
            pylon = scene.game_object("%sPylon%d%d" % (key, (end + 1) // 2, band), name="Pylon",
                                      position=along(vertical, offset), rotation=turn,
                                      scale=[PYLON_WIDTH, PYLON_BAND / 2, PYLON_WIDTH], parent=key)
            pylon.mesh("Cylinder", mats["gateWhite" if band % 2 else "gateRed"])
        beacon = scene.game_object("%sBeacon%d" % (key, (end + 1) // 2), name="Beacon",
                                   position=along(vertical, end * half), scale=[1.1, 1.1, 1.1], parent=key)
        beacon.mesh("Sphere", mats["beacon"])
    # The dashed line across the opening, just behind the flight plane.
    line = scene.game_object(key + "Line", name="Line", position=along(vertical, 0)[:2] + [1.6], rotation=turn,
                             scale=[0.35, 2 * half, 0.05], parent=key)
    line.mesh("Cube", mats["gateLine"])
    # The sign: the number and the direction arrow, over the upper pylon (upright openings) or over
    # the left one (lying openings).
    reach = half + PYLON_BAND * PYLON_BANDS
    centre = [0, reach + SIGN_SIZE * 0.7] if vertical else [-(half + PYLON_BAND * 1.5), SIGN_SIZE * 1.1]
    number = scene.game_object(key + "Number", name="Number",
                               position=[centre[0] - SIGN_SIZE * 0.52, centre[1], -0.6],
                               scale=[SIGN_SIZE, SIGN_SIZE, 0.05], parent=key)
    number.mesh("Cube", mats["gateNumber%d" % gate["order"]])
    arrow = scene.game_object(key + "Way", name="Way", position=[centre[0] + SIGN_SIZE * 0.52, centre[1], -0.6],
                              rotation=z_turn(ARROW_TURNS[fields["direction"]]),
                              scale=[SIGN_SIZE, SIGN_SIZE, 0.05], parent=key)
    arrow.mesh("Cube", mats["gateArrow"])
    mx, my = gate.get("marker", [0, 0])
    scene.game_object(key + "Marker", name="Marker", position=[mx, my, 0], parent=key)


def add_indicator(scene, place, mats, firework):
    # The indicator turns to the next gate's crossing direction: in its own frame the gate is crossed
    # along +x, through an opening along y.
    x, y = place
    indicator = scene.game_object("raceIndicator", name="Race Indicator", position=[x, y, 0])
    indicator.script("RaceIndicator", "Script", {"finishPrefab": firework})
    # The spinner rolls about its own up axis: turned a quarter, that is the arrow's length along +x.
    scene.shared.add("Mesh", "raceArrowMesh", scenery.arrow_mesh(INDICATOR_ARROW, 0.5, 1.4, 2.6))
    spinner = scene.game_object("raceSpinner", name="Spinner", rotation=z_turn(-90), parent="raceIndicator")
    spinner.component("MeshFilter", "Filter", {"m_Mesh": {"ref": scene.shared_ref("raceArrowMesh")}})
    spinner.component("MeshRenderer", "Renderer", {"m_Materials": [{"ref": mats["arrowShaft"]},
                                                                   {"ref": mats["arrowHead"]}]})
    # The glowing frame round the opening, in front of the flight plane's gates.
    long_side, short_side, bar = INDICATOR_OPENING + 1.8, 3.6, 0.45
    for name, position, scale in [
            ("FrameBack", [-short_side / 2, 0, -0.8], [bar, long_side, bar]),
            ("FrameFront", [short_side / 2, 0, -0.8], [bar, long_side, bar]),
            ("FrameTop", [0, long_side / 2, -0.8], [short_side + bar, bar, bar]),
            ("FrameBottom", [0, -long_side / 2, -0.8], [short_side + bar, bar, bar])]:
        scene.game_object("race" + name, name=name, position=position, scale=scale,
                          parent="raceIndicator").mesh("Cube", mats["frame"])


def add_sea(scene, layout, mats, tag):
    bx, by, bw, bh = layout["bounds"]
    depth = SEA_LEVEL - by
    # The sea's face stands just in front of the terrain's fronts (z -3), so what is under water shows
    # through it; behind, a deep blue wall hides the sky.
    scene.shared.add("Mesh", "seaMesh", scenery.sea_block(bw, depth, 6.6))
    sea = scene.game_object("sea", name="Sea", tag=tag, position=[bx + bw / 2, SEA_LEVEL - depth / 2, 0])
    sea.fields["m_Layer"] = WATER_LAYER
    sea.component("MeshFilter", "Filter", {"m_Mesh": {"ref": scene.shared_ref("seaMesh")}})
    sea.component("MeshRenderer", "Renderer", {"m_Materials": [{"ref": mats["seaFace"]}, {"ref": mats["seaTop"]}]})
    sea.component("BoxCollider", "Box", {"m_Size": [bw, depth, TRIGGER_DEPTH], "m_IsTrigger": False})
    deep = scene.game_object("seaDeep", name="Deep Sea", position=[bx + bw / 2, SEA_LEVEL - depth / 2, 3.6],
                             scale=[bw, depth, 0.2])
    deep.mesh("Cube", mats["seaDeep"])


def add_victim(scene, index, x, mats, tag):
    key = "victim%d" % index
    victim = scene.game_object(key, name="Victim", tag=tag, position=[x, VICTIM_REST, 0])
    victim.component("CapsuleCollider", "Capsule", {
        "m_Radius": VICTIM_RADIUS, "m_Height": VICTIM_HIGH - VICTIM_LOW, "m_Direction": 1,
        "m_Center": [0, (VICTIM_HIGH + VICTIM_LOW) / 2, 0]})
    # Upright: pushed, it drifts without turning over.
    victim.component("Rigidbody", "Body", {"m_Mass": VICTIM_MASS, "m_Drag": 1.5, "m_Constraints": 120})
    victim.script("Victim", "Script", {"floatHeight": VICTIM_FLOAT_HEIGHT, "bounceDamp": 0.3,
                                       "buoyancyOffset": {"x": 0, "y": VICTIM_LIFT_POINT, "z": 0}})
    # The figure: legs under water, a life vest at the waterline, the head, and both arms up, waving.
    for part, mesh, material, position, scale, turn in [
            ("LegLeft", "Capsule", "trousers", [-0.17, -0.55, 0], [0.3, 0.42, 0.3], None),
            ("LegRight", "Capsule", "trousers", [0.17, -0.55, 0], [0.3, 0.42, 0.3], None),
            ("Vest", "Capsule", "vest", [0, 0.3, 0], [0.82, 0.55, 0.62], None),
            ("Head", "Sphere", "skin", [0, 1.2, 0], [0.62, 0.62, 0.62], None),
            ("Hair", "Sphere", "hair", [0, 1.36, 0.05], [0.66, 0.38, 0.62], None),
            ("ArmLeft", "Capsule", "skin", [-0.55, 1.15, 0], [0.22, 0.45, 0.22], 28),
            ("ArmRight", "Capsule", "skin", [0.55, 1.15, 0], [0.22, 0.45, 0.22], -28)]:
        scene.game_object(key + part, name=part, position=[FIGURE * v for v in position],
                          scale=[FIGURE * v for v in scale], rotation=z_turn(turn) if turn else None,
                          parent=key).mesh(mesh, mats[material])


def add_zone(scene, index, zone, mats, tag, firework):
    x, y = zone["position"]
    w, h = zone["size"]
    key = "zone%d" % index
    handle = scene.game_object(key, name="Rescue Zone", tag=tag, position=[x, y, 0])
    handle.component("BoxCollider", "Box", {"m_Size": [w, h, TRIGGER_DEPTH], "m_IsTrigger": True})
    handle.script("RescueZone", "Script", {"rescueEffect": firework})
    # The zone's first renderer (the one that turns green as it takes a victim): the patch of sea.
    surface = SEA_LEVEL - y
    patch = scene.game_object(key + "Patch", name="Patch", position=[0, surface - 0.25, 0], scale=[w, 0.7, 6.4],
                              parent=key)
    patch.mesh("Cube", mats["zone"])
    for end in (-1, 1):
        for band, (lift, material) in enumerate([(-0.1, "buoyRed"), (0.35, "buoyWhite"), (0.8, "buoyRed")]):
            buoy = scene.game_object("%sBuoy%d%d" % (key, (end + 1) // 2, band), name="Buoy",
                                     position=[end * w / 2, surface + 1.4 * lift, -0.5], scale=[1.1, 0.32, 1.1],
                                     parent=key)
            buoy.mesh("Cylinder", mats[material])
    pole = scene.game_object(key + "Pole", name="Pole", position=[0, surface + 3.0, 1.0], scale=[0.25, 3.0, 0.25],
                             parent=key)
    pole.mesh("Cylinder", mats["pole"])
    sign = scene.game_object(key + "Sign", name="Sign", position=[0, surface + 7.2, 0.9], scale=[6.4, 3.2, 0.05],
                             parent=key)
    sign.mesh("Cube", mats["rescueSign"])
