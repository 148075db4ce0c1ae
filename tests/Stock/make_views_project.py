#!/usr/bin/env python3
# Writes the data builder's description of the stock controls scene (cameras, triggers, joysticks and
# their schemes, tilt ball, tap control, dragging, water and a side-view level), each rig apart from the
# others, with the probe that plays the case table of views.txt and logs each result.
# Usage: make_views_project.py OUTPUT.json  (the pad picture pad.png is expected beside it)
import json
import math
import sys

FIRSTPASS = "Assembly-CSharp-firstpass.dll"
PROBE = "Assembly-CSharp.dll"

objects = []
scripts = {}


def add(cls, key, fields):
    objects.append({"class": cls, "key": key, "fields": fields})


def script(class_name, assembly, namespace=""):
    key = class_name + "@" + assembly.split(".")[0]
    key = key.replace("@", "In").replace("-", "")
    if key not in scripts:
        scripts[key] = True
        add("MonoScript", key, {"m_Name": class_name, "m_ClassName": class_name, "m_Namespace": namespace,
                                "m_AssemblyName": assembly})
    return {"ref": key}


def quaternion_product(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def euler(x, y, z):
    # As Quaternion.Euler turns: about z, then x, then y (the yaw outermost).
    def about(axis, degrees):
        half = math.radians(degrees) / 2
        q = [0.0, 0.0, 0.0, math.cos(half)]
        q[axis] = math.sin(half)
        return tuple(q)

    q = quaternion_product(quaternion_product(about(1, y), about(0, x)), about(2, z))
    return {"x": q[0], "y": q[1], "z": q[2], "w": q[3]}


class Rig:
    """A game object with its transform; components are added as (class ID, class, fields)."""

    def __init__(self, key, name, position=(0, 0, 0), rotation=(0, 0, 0), parent=None, active=True, layer=0,
                 scale=(1, 1, 1)):
        self.key = key
        self.name = name
        self.components = [[4, {"ref": key + "Transform"}]]
        self.transform = {"m_GameObject": {"ref": key}, "m_LocalPosition": list(position),
                          "m_LocalRotation": euler(*rotation), "m_LocalScale": list(scale), "m_Children": []}
        self.parent = parent
        if parent:
            self.transform["m_Father"] = {"ref": parent.key + "Transform"}
            parent.transform["m_Children"].append({"ref": key + "Transform"})
        self.active = active
        self.layer = layer
        self.extra = []
        rigs.append(self)

    def add(self, class_id, cls, suffix, fields):
        key = self.key + suffix
        fields = dict(fields)
        fields["m_GameObject"] = {"ref": self.key}
        self.components.append([class_id, {"ref": key}])
        self.extra.append((cls, key, fields))
        return {"ref": key}

    def behaviour(self, suffix, class_name, assembly, fields=None, enabled=True):
        values = {"m_Enabled": enabled, "m_Script": script(class_name, assembly)}
        values.update(fields or {})
        return self.add(114, "MonoBehaviour", suffix, values)

    def stock(self, class_name, fields=None, enabled=True):
        return self.behaviour(class_name, class_name, FIRSTPASS, fields, enabled)

    def box(self, size, trigger=False, center=(0, 0, 0)):
        return self.add(65, "BoxCollider", "Box", {"m_Size": list(size), "m_IsTrigger": trigger,
                                                   "m_Center": list(center)})

    def sphere(self, radius):
        return self.add(135, "SphereCollider", "Sphere", {"m_Radius": radius})

    def body(self, fields=None):
        return self.add(54, "Rigidbody", "Body", fields or {})

    def controller(self):
        return self.add(143, "CharacterController", "Controller",
                        {"m_Height": 2.0, "m_Radius": 0.5, "m_SlopeLimit": 45, "m_StepOffset": 0.3,
                         "m_SkinWidth": 0.05, "m_MinMoveDistance": 0.0, "m_Center": [0, 1, 0]})

    def camera(self, fields=None):
        values = {"m_Enabled": True, "m_ClearFlags": 2}
        values.update(fields or {})
        return self.add(20, "Camera", "Camera", values)

    def ref(self):
        return {"ref": self.key}

    def transform_ref(self):
        return {"ref": self.key + "Transform"}


rigs = []

# --- Managers and shared assets ---------------------------------------------------------------------
add("PlayerSettings", "player", {"productName": "Stock Controls Check"})
add("InputManager", "input", {})
add("TagManager", "tags", {})
add("TimeManager", "time", {"Fixed Timestep": 0.02})
add("DelayedCallManager", "delayedCalls", {})
add("NotificationManager", "notifications", {})
add("QualitySettings", "quality", {})
add("RenderManager", "render", {})
add("BuildSettings", "build", {})
add("PhysicsManager", "physics", {"m_Gravity": [0, -9.81, 0], "m_SolverIterationCount": 8,
                                  "m_LayerCollisionMatrix": [4294967295] * 32})
add("Texture2D", "padPicture", {"m_Name": "Pad", "picture": {"file": "pad.png", "mipMaps": False}})
water_shader = ('Shader "Stock Check/Simple Water" { Properties { '
                '_RippleSpeed ("Ripple speed", Vector) = (13.7, -9.1, 41, 7) '
                '_RippleScale ("Ripple scale", Float) = 3 '
                '_RippleOffset ("Ripple offset", Vector) = (0, 0, 0, 0) '
                '_MainTex ("Ripples", 2D) = "white" {} } '
                'SubShader { Pass { '
                'SetTexture [_MainTex] { Matrix [_RippleMatrixA] combine texture } '
                'SetTexture [_MainTex] { Matrix [_RippleMatrixB] combine texture * previous } } } }')
add("Shader", "waterShader", {"m_Name": "Stock Check/Simple Water", "m_Script": water_shader})
add("Material", "waterMaterial", {"m_Name": "Water", "m_Shader": {"ref": "waterShader"}})
add("Shader", "postShader", {"m_Name": "Stock Check/Post",
                             "m_Script": 'Shader "Stock Check/Post" { SubShader { Pass { Color (0.9, 0.1, 0.1, 1) } } }'})
add("Material", "postMaterial", {"m_Name": "Post", "m_Shader": {"ref": "postShader"}})
add("Mesh", "cubeMesh", {"m_Name": "Cube", "primitive": "Cube"})

# --- The main camera, with the GUI layer that shows the pads ----------------------------------------
main_camera = Rig("mainCamera", "Main Camera", position=(0, 0, -500))
main_camera.camera({"m_CullingMask": {"m_Bits": 0}})
main_camera.add(92, "GUILayer", "Layer", {"m_Enabled": True})


def pad(key, name, viewport, inset, fields):
    rig = Rig(key, name, position=(viewport[0], viewport[1], 0), scale=(0, 0, 1))
    rig.add(131, "GUITexture", "Texture", {"m_Enabled": True, "m_Texture": {"ref": "padPicture"},
                                           "m_Color": [0.5, 0.5, 0.5, 0.5],
                                           "m_PixelInset": {"x": inset[0], "y": inset[1], "width": inset[2],
                                                            "height": inset[3]}})
    return rig, rig.stock("Joystick", fields)


# Two thumb-sticks at the bottom (rest rectangles 32..96 and 224..288 across, 40..104 up, in pixels
# from the lower left of the 320 x 480 view) and a touch zone above the middle (80..240, 296..376).
pad_a, stick_a = pad("padA", "Pad A", (0.2, 0.15), (-32, -32, 64, 64), {})
pad_b, stick_b = pad("padB", "Pad B", (0.8, 0.15), (-32, -32, 64, 64), {})
zone, stick_zone = pad("zone", "Zone", (0.5, 0.7), (-80, -40, 160, 80),
                       {"usesTouchZone": True, "deadZoneSize": [0.2, 0.2], "rescaleOutsideDeadZone": True})

# A thumb-stick with no width (its x reads 0, never not-a-number) and a spare one the probe destroys
# (the shared list must lose it).
flat_pad, stick_flat = pad("flatPad", "Flat Pad", (0.5, 0.05), (0, -32, 0, 64), {})
spare_pad, stick_spare = pad("sparePad", "Spare Pad", (0.5, 0.05), (-32, -32, 64, 64), {})
# A pad that starts inactive and is switched on later, as a new level's joysticks come (the list must
# gain it).
late_pad, stick_late = pad("latePad", "Late Pad", (0.05, 0.5), (-16, -16, 32, 32), {})
late_pad.active = False

# --- The floor of the characters (x 200..1000) ------------------------------------------------------
floor = Rig("floor", "Floor", position=(600, -0.5, 0))
floor.box((800, 1, 800))

# --- The four joystick schemes, all on pad A, with pad B to look or jump ----------------------------
scheme_view = Rig("schemeView", "Scheme View", position=(300, 5, -10), rotation=(0, 90, 0))
camera_pivot = Rig("cameraPivot", "Camera Relative Pivot", position=(300, 2, -5))

camera_walker = Rig("cameraWalker", "Camera Relative Walker", position=(300, 0.05, 0))
camera_walker.controller()
camera_control = camera_walker.stock("CameraRelativeControl", {
    "moveStick": stick_a, "lookStick": stick_b, "pivotTransform": camera_pivot.transform_ref(),
    "cameraTransform": scheme_view.transform_ref(), "jumpSpeed": 12.0})

player_walker = Rig("playerWalker", "Player Relative Walker", position=(330, 0.05, 0))
player_walker.controller()
player_pivot = Rig("playerPivot", "Player Relative Pivot", position=(0, 1.5, 0), parent=player_walker)
player_control = player_walker.stock("PlayerRelativeControl", {
    "moveStick": stick_a, "lookStick": stick_b, "pivotTransform": player_pivot.transform_ref()})

first_walker = Rig("firstWalker", "First Person Walker", position=(360, 0.05, 0))
first_walker.controller()
first_pivot = Rig("firstPivot", "First Person Pivot", position=(0, 1.5, 0), parent=first_walker)
first_control = first_walker.stock("FirstPersonControl", {
    "moveStick": stick_a, "pivotTransform": first_pivot.transform_ref()})

side_walker = Rig("sideWalker", "Side Scroll Walker", position=(390, 0.05, 0))
side_walker.controller()
side_control = side_walker.stock("SidescrollControl", {"moveStick": stick_a, "jumpStick": stick_b})

ball = Rig("tiltBall", "Tilt Ball", position=(450, 0.5, 0))
ball.sphere(0.5)
ball.body({"m_Mass": 1})
tilt_ball = ball.stock("RollABall", {"speed": 300.0})

# --- Tap control: a character, a pivot and a zooming camera above it, a jump button -----------------
# The character is on layer 2, so the camera's line of sight and the taps' rays pass it by.
tapper = Rig("tapper", "Tapper", position=(500, 0.05, 0), layer=2)
tapper.controller()
tap_pivot = Rig("tapPivot", "Tap Pivot", position=(500, 1, 0))
tap_camera = Rig("tapCamera", "Tap Camera", position=(0, 9, -10), rotation=(45, 0, 0), parent=tap_pivot)
tap_camera.camera({"m_CullingMask": {"m_Bits": 0}})
tap_zoom = tap_camera.stock("ZoomCamera", {"origin": tap_pivot.transform_ref()})
jump_button = Rig("jumpButton", "Jump Button", position=(0.85, 0.9, 0), scale=(0, 0, 1))
jump_texture = jump_button.add(131, "GUITexture", "Texture", {
    "m_Enabled": True, "m_Texture": {"ref": "padPicture"}, "m_Color": [0.5, 0.5, 0.5, 0.5],
    "m_PixelInset": {"x": -24, "y": -24, "width": 48, "height": 48}})
tap_control = tapper.stock("TapControl", {
    "cameraObject": tap_camera.ref(), "pivotTransform": tap_pivot.transform_ref(), "jumpButton": jump_texture,
    "moveSpeed": 4.0, "jumpSpeed": 12.0, "pinchZoomOn": True, "pinchThreshold": 5.0, "zoomPerPixel": 1.0,
    "twistTurnOn": True}, enabled=False)

# --- Dragging: a camera that drags, a loose box before it and a kinematic one to its right ----------
drag_camera = Rig("dragCamera", "Drag Camera", position=(700, 0.5, -10))
drag_camera.camera({"m_CullingMask": {"m_Bits": 0}})
dragger = drag_camera.stock("DragRigidbody", enabled=False)
# The loose box is turned a quarter round, so its own frame differs from the camera's.
loose_box = Rig("looseBox", "Loose Box", position=(700, 0.5, 0), rotation=(0, 90, 0))
loose_box.box((1, 1, 1))
loose_body = loose_box.body({"m_Mass": 1, "m_Drag": 0.5, "m_AngularDrag": 0.25})
fixed_box = Rig("fixedBox", "Fixed Box", position=(703, 0.5, 0))
fixed_box.box((1, 1, 1))
fixed_box.body({"m_Mass": 1, "m_IsKinematic": True})

# --- Triggers: a walker the probe moves through a counting trigger and a replacing one --------------
walker = Rig("triggerWalker", "Trigger Walker", position=(-300, 0, -5))
walker.controller()
lamp = Rig("lamp", "Lamp", position=(-310, 0, 0), active=False)
relay = Rig("relay", "Relay", position=(-320, 0, 0))
relay.stock("ActivateTrigger", {"triggerAction": 0, "repeatAction": True})
relay_counter = relay.behaviour("Counter", "TriggerCounter", PROBE)
lamp_switch = Rig("lampSwitch", "Lamp Switch", position=(0, 0, 0), parent=relay)
lamp_switch.stock("ActivateTrigger", {"triggerAction": 2, "actionTarget": lamp.ref()})
counting_trigger = Rig("countingTrigger", "Counting Trigger", position=(-300, 1, 0))
counting_trigger.box((2, 2, 2), trigger=True)
counting_trigger.stock("ActivateTrigger", {"triggerAction": 0, "actionTarget": relay.ref(), "triggersLeft": 2})
# Three more triggers on the first one's place, acting once: Enable on a behaviour enables it; Enable
# on a game object does nothing; Deactivate on a behaviour deactivates the behaviour's game object.
sleeper = Rig("sleeper", "Sleeper", position=(-330, 0, 0))
sleeper_counter = sleeper.behaviour("Counter", "TriggerCounter", PROBE, enabled=False)
idler = Rig("idler", "Idler", position=(-340, 0, 0))
idler_counter = idler.behaviour("Counter", "TriggerCounter", PROBE, enabled=False)
leaver = Rig("leaver", "Leaver", position=(-350, 0, 0))
leaver_counter = leaver.behaviour("Counter", "TriggerCounter", PROBE)
for key, action, target in (("enableBehaviour", 3, sleeper_counter), ("enableObject", 3, idler.ref()),
                            ("deactivateBehaviour", 5, leaver_counter)):
    rig = Rig(key, key, position=(-300, 1, 0))
    rig.box((2, 2, 2), trigger=True)
    rig.stock("ActivateTrigger", {"triggerAction": action, "actionTarget": target})
old_crate = Rig("oldCrate", "Old Crate", position=(-290, 0, 10))
crate_source = Rig("crateSource", "Crate Source", position=(-280, 0, 10))
replacing_trigger = Rig("replacingTrigger", "Replacing Trigger", position=(-300, 1, 10))
replacing_trigger.box((2, 2, 2), trigger=True)
replacing_trigger.stock("ActivateTrigger", {"triggerAction": 1, "actionTarget": old_crate.ref(),
                                            "replacementSource": crate_source.ref()})

# --- Timed destruction: one releases its child, one takes it along ----------------------------------
releasing = Rig("releasing", "Releasing Temporary", position=(-500, 0, 0))
releasing.stock("TimedObjectDestructor", {"lifetime": 0.5, "releaseChildren": True})
Rig("releasedChild", "Released Child", position=(0, 1, 0), parent=releasing)
taking = Rig("taking", "Taking Temporary", position=(-510, 0, 0))
taking.stock("TimedObjectDestructor", {"lifetime": 0.5})
Rig("takenChild", "Taken Child", position=(0, 1, 0), parent=taking)

# --- Water on the shader of ours ---------------------------------------------------------------------
water = Rig("water", "Water", position=(-600, 0, 0))
water_renderer = water.add(23, "MeshRenderer", "Renderer", {"m_Enabled": True, "m_Materials": [{"ref": "waterMaterial"}]})
water.stock("WaterSimple")

# --- Camera and transform utilities, far out along z ------------------------------------------------
zoom_pivot_clear = Rig("zoomPivotClear", "Zoom Pivot Clear", position=(0, 0, 2000))
zoom_clear = Rig("zoomClear", "Zoom Clear", position=(0, 0, -10), parent=zoom_pivot_clear)
zoom_clear_camera = zoom_clear.stock("ZoomCamera", {"origin": zoom_pivot_clear.transform_ref(), "zoom": 8.0})
zoom_pivot_wall = Rig("zoomPivotWall", "Zoom Pivot Wall", position=(50, 0, 2000))
zoom_wall = Rig("zoomWall", "Zoom Walled", position=(0, 0, -10), parent=zoom_pivot_wall)
zoom_wall_camera = zoom_wall.stock("ZoomCamera", {"origin": zoom_pivot_wall.transform_ref()})
wall = Rig("sightWall", "Sight Wall", position=(50, 0, 1993))
wall.box((4, 4, 1))

constrained = Rig("constrained", "Constrained", position=(100, 0, 2000))
constraint = constrained.stock("RotationConstraint", {"axis": 1, "minAngle": -30.0, "maxAngle": 30.0})

leader = Rig("leader", "Leader", position=(150, 3, 2005), rotation=(0, 70, 0))
follower = Rig("follower", "Follower", position=(150, 0, 1990), rotation=(0, -20, 0))
follower.stock("FollowTransform", {"target": leader.transform_ref()})
leader_2d = Rig("leader2D", "Leader 2D", position=(210, 7, 2003))
follower_2d = Rig("follower2D", "Follower 2D", position=(200, 0, 1990))
follower_2d.stock("SmoothFollow2D", {"target": leader_2d.transform_ref()})
chased = Rig("chased", "Chased", position=(300, 0, 2000), rotation=(0, 90, 0))
chaser = Rig("chaser", "Chaser", position=(310, 0, 2010))
chaser.stock("SmoothFollow", {"followTarget": chased.transform_ref()})
watched = Rig("watched", "Watched", position=(400, 10, 2010))
watcher = Rig("watcher", "Watcher", position=(400, 0, 2000))
watcher.stock("SmoothLookAt", {"lookTarget": watched.transform_ref(), "smoothTurn": False})
orbit_centre = Rig("orbitCentre", "Orbit Centre", position=(500, 0, 2000))
orbiter = Rig("orbiter", "Orbiter", position=(500, 0, 1990))
orbit = orbiter.stock("MouseOrbit", {"orbitTarget": orbit_centre.transform_ref(), "pitchSpeed": 400.0})
looker = Rig("looker", "Looker", position=(550, 0, 2000))
look = looker.stock("MouseLook")
# The mirror camera draws last (depth 10), only layer 9: a red post from y -3 to 7 straight ahead,
# across the clipping plane at y 2; the last frame shows the post below that plane only.
mirror_camera = Rig("mirrorCamera", "Mirror Camera", position=(600, 5, 1990))
mirror_camera.camera({"m_CullingMask": {"m_Bits": 512}, "m_Depth": 10,
                      "m_BackGroundColor": {"r": 0.0, "g": 0.0, "b": 0.4, "a": 1}})
post = Rig("mirrorPost", "Mirror Post", position=(600, 2, 2000), scale=(6, 10, 0.5), layer=9)
post.add(33, "MeshFilter", "Filter", {"m_Mesh": {"ref": "cubeMesh"}})
post.add(23, "MeshRenderer", "Renderer", {"m_Enabled": True, "m_Materials": [{"ref": "postMaterial"}]})
mirror_plane = Rig("mirrorPlane", "Mirror Plane", position=(600, 2, 2000), rotation=(30, 0, 10))
oblique = mirror_camera.stock("ObliqueNear", {"plane": mirror_plane.transform_ref()})

# --- A side-view level at the origin: bounds (0, 0, 100, 50), a death trigger in the gap below --------
level = Rig("level", "Level", position=(0, 0, 0))
level_attributes = level.stock("LevelAttributes", {"bounds": {"x": 0, "y": 0, "width": 100, "height": 50}})
death = Rig("death", "Death Trigger", position=(50, -2.5, 0))
death.box((100, 4, 8), trigger=True)
death.stock("DeathTrigger")
doomed = Rig("doomed", "Doomed Ball", position=(30, 10, 0))
doomed.sphere(0.5)
doomed.body({"m_Mass": 1})
doomed.behaviour("Listener", "DeathListener", PROBE)
indifferent = Rig("indifferent", "Indifferent Ball", position=(70, 10, 0))
indifferent.sphere(0.5)
indifferent.body({"m_Mass": 1})
game_spawn = Rig("gameSpawn", "Game Spawn", position=(20, 1, 0))
game_spawn.behaviour("Marker", "SpawnPoint", PROBE)
stock_spawn = Rig("stockSpawn", "Stock Spawn", position=(80, 1, 0))
stock_spawn.behaviour("Marker", "SpawnPoint", FIRSTPASS)

# --- The probe -----------------------------------------------------------------------------------------
probe = Rig("probe", "Probe")
probe.behaviour("Views", "StockViewsProbe", PROBE, {
    "padA": stick_a, "padB": stick_b, "zone": stick_zone, "flatPad": stick_flat, "sparePad": stick_spare, "latePad": late_pad.ref(),
    "cameraRelative": camera_control, "playerRelative": player_control, "firstPerson": first_control,
    "sidescroll": side_control, "tiltBall": tilt_ball, "tapControl": tap_control, "tapZoom": tap_zoom,
    "dragger": dragger, "looseBody": loose_body, "triggerWalker": walker.ref(), "lamp": lamp.ref(),
    "relayCounter": relay_counter, "sleeperCounter": sleeper_counter, "idlerCounter": idler_counter,
    "leaver": leaver.ref(), "oldCrate": old_crate.ref(), "waterRenderer": water_renderer,
    "zoomClear": zoom_clear_camera, "zoomWalled": zoom_wall_camera, "sightWall": wall.ref(),
    "constraint": constraint, "leader": leader.ref(), "follower": follower.ref(), "leader2D": leader_2d.ref(),
    "follower2D": follower_2d.ref(), "chased": chased.ref(), "chaser": chaser.ref(), "watched": watched.ref(),
    "watcher": watcher.ref(), "orbit": orbit, "look": look, "mirrorCamera": mirror_camera.ref(),
    "mirrorPlane": mirror_plane.ref(), "level": level_attributes, "gameSpawn": game_spawn.ref(),
    "stockSpawn": stock_spawn.ref()})

for rig in rigs:
    add("GameObject", rig.key, {"m_Name": rig.name, "m_IsActive": rig.active, "m_Layer": rig.layer,
                                "m_Component": rig.components})
    add("Transform", rig.key + "Transform", rig.transform)
    for cls, key, fields in rig.extra:
        add(cls, key, fields)

script_refs = [{"ref": key} for key in scripts]
objects.insert(10, {"class": "MonoManager", "key": "scriptManager",
                   "fields": {"m_Scripts": script_refs,
                              "m_AssemblyNames": ["QueltEngine.dll", "", FIRSTPASS, PROBE]}})

with open(sys.argv[1], "w") as out:
    json.dump({"files": [{"file": "mainData", "objects": objects}]}, out, indent=1)
    out.write("\n")
