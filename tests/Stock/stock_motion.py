# The patches of the moving stock scripts: the character motor with each input controller, the
# third-person controller and camera, and the mesh combiner. Patches lie along x; everything on a patch
# stays within 20 units of its x.
import stock_project
from stock_project import ref

STOCK_CLASSES = ["CharacterMotor", "FPSInputController", "PlatformInputController", "ThirdPersonController",
                 "ThirdPersonCamera", "CombineChildren"]

# A controller of height 2, radius 0.4, centre 1 above its position: it stands with its position on
# the ground.
CONTROLLER = {"m_Height": 2.0, "m_Radius": 0.4, "m_SlopeLimit": 45, "m_StepOffset": 0.3, "m_SkinWidth": 0.05,
              "m_MinMoveDistance": 0.001, "m_Center": [0, 1.0, 0]}


def floor(project, key, x, top=0.0, z_from=-10.0, z_to=110.0, width=20.0):
    # A flat floor whose top is at `top`, from z_from to z_to.
    return project.box(key, (x, top - 0.5, (z_from + z_to) / 2), (width, 1, z_to - z_from))


def motor_character(project, key, position, rotation=None, controller=None, motor=None, watcher=True):
    character = project.game_object(key, position=position, rotation=rotation)
    character.component("CharacterController", "Controller", CONTROLLER)
    character.script("CharacterMotor", motor)
    if controller is not None:
        character.script(controller)
    if watcher:
        character.script("MotorWatcher")
    return character


def add_motor(project):
    # Walker: first-person input; holds w, walks off a step 1 unit down at z = 20.
    floor(project, "walkerUpper", 0, top=0.0, z_to=20.0)
    floor(project, "walkerLower", 0, top=-1.0, z_from=20.0, z_to=130.0)
    motor_character(project, "Walker", (0, 0.02, 0), controller="FPSInputController")
    # Jumper: the probe taps and holds its jump.
    floor(project, "jumperFloor", 40)
    motor_character(project, "Jumper", (40, 0.02, 0))
    # Ceiling jumper: a held jump under a ceiling 2.5 above the floor (0.5 above its head).
    floor(project, "ceilingFloor", 60)
    project.box("ceiling", (60, 3.0, 0), (6, 1, 6))
    motor_character(project, "CeilingJumper", (60, 0.02, 0))
    # Slider: set down on a slope of 60 degrees, falling towards +z (the limit is 45).
    project.box("slope", (80, 0, 0), (10, 1, 40), rotation=(60, 0, 0))
    motor_character(project, "Slider", (80, 1.6, 0))
    # Standers: set down on ramps of 30 and 40 degrees falling towards -x, under their slope limit of 45,
    # with no input; their controllers have the default size (radius 0.3, skin 0.08).
    for key, angle, z in (("Stander30", 30, 0), ("Stander40", 40, 30)):
        project.box(key + "Ramp", (100, 0, z), (40, 1, 10), rotation=(0, 0, angle))
        stander = project.game_object(key, position=(100, 0.8, z))
        stander.component("CharacterController", "Controller", {"m_Center": [0, 1.0, 0]})
        stander.script("CharacterMotor")
    # Rider: stands on a kinematic platform that the probe moves along +x.
    platform = project.game_object("Platform", position=(120, -0.25, 0))
    platform.component("BoxCollider", "Box", {"m_Size": [6, 0.5, 6]})
    platform.component("Rigidbody", "Body", {"m_IsKinematic": True, "m_UseGravity": False})
    motor_character(project, "Rider", (120, 0.02, 0))
    # Turner: platform-game input, first facing +x; holding w asks it to face +z and walks it up a step.
    floor(project, "turnerFloor", 160)
    # A step up of 0.2 (within the step offset) at z = 30.
    project.box("turnerStep", (160, 0.1, 70), (20, 0.2, 80))
    motor_character(project, "Turner", (160, 0.02, 0), rotation=(0, 90, 0), controller="PlatformInputController")
    # Waller: walks along a mesh floor into a wall of the same mesh collider.
    project.add("Mesh", "floorAndWall", {
        "m_Name": "FloorAndWall",
        "vertices": [[-10, 0, -10], [-10, 0, 10], [10, 0, 10], [10, 0, -10],
                     [-10, 0, 4], [-10, 4, 4], [10, 4, 4], [10, 0, 4]],
        "triangles": [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7]})
    walls = project.game_object("meshFloor", position=(200, 0, 0))
    walls.component("MeshCollider", "Collider", {"m_Mesh": ref("floorAndWall")})
    motor_character(project, "Waller", (200, 0.02, 0))
    # Presses: dropped from 2 units up, one presses jump 0.1 s before it lands, one 0.6 s before; both
    # hold it.
    floor(project, "pressFloor", 260)
    motor_character(project, "ShortPress", (257, 2.0, 0))
    motor_character(project, "LongPress", (263, 2.0, 0))
    # Clinger: on a second platform, attached to it also in the air; the probe makes it jump while
    # the platform moves.
    clinging = project.game_object("ClingPlatform", position=(140, -0.25, 0))
    clinging.component("BoxCollider", "Box", {"m_Size": [6, 0.5, 6]})
    clinging.component("Rigidbody", "Body", {"m_IsKinematic": True, "m_UseGravity": False})
    motor_character(project, "Clinger", (140, 0.02, 0), motor={"platformSettings": {
        "platformEnabled": True, "jumpTransferMode": 3}})
    # Pauser: steps in Update, so a frame of time scale 0 reaches its step.
    floor(project, "pauserFloor", 240)
    motor_character(project, "Pauser", (244, 0.02, 0), motor={"runInFixedStep": False})
    # Braker: walks, loses its input control and brakes, then is thrown up and forward without it.
    motor_character(project, "Braker", (236, 0.02, 0))


def clip(project, key, name, height):
    # A clip of one second that lifts the character's body to `height` and back.
    return project.add("AnimationClip", key, {
        "m_Name": name, "m_SampleRate": 30, "m_WrapMode": 2,
        "m_PositionCurves": [{"path": "Body", "curve": {"m_Curve": [
            {"time": 0, "value": [0, 0, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]},
            {"time": 0.5, "value": [0, height, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]},
            {"time": 1, "value": [0, 0, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]}]}}]})


def add_third_person(project):
    # Hero: walks along +z (the main camera's forward) with w, runs with shift, jumps with space; its
    # camera is one of its own, so that the main camera stays put for the other patches.
    floor(project, "heroFloor", 280)
    clips = [clip(project, key, name, height) for key, name, height in [
        ("idleClip", "idle", 0.05), ("walkClip", "walk", 0.1), ("runClip", "run", 0.2),
        ("jumpPoseClip", "jumpPose", 0.3)]]
    view = project.game_object("heroCamera", "Hero Camera", position=(280, 3, -7))
    view.component("Camera", "Camera", {"m_ClearFlags": 2, "m_Enabled": False})
    hero = project.game_object("Hero", position=(280, 0.02, 0), tag=stock_project.TAG_PLAYER)
    project.game_object("heroBody", "Body", parent=hero)
    hero.component("CharacterController", "Controller", CONTROLLER)
    hero.component("Animation", "Animation", {"m_Animation": ref(clips[0]), "m_Animations": [ref(c) for c in clips],
                                               "m_PlayAutomatically": True})
    hero.script("ThirdPersonController", {"idleClip": ref(clips[0]), "walkClip": ref(clips[1]),
                                          "runClip": ref(clips[2]), "jumpPoseClip": ref(clips[3])})
    hero.script("ThirdPersonCamera", {"cameraTransform": ref("heroCameraTransform")})
    hero.script("HeroWatcher")
    # Without clips or an Animation component it walks too, with its animations off.
    floor(project, "plainHeroFloor", 320)
    plain = project.game_object("PlainHero", position=(320, 0.02, 0))
    plain.component("CharacterController", "Controller", CONTROLLER)
    plain.script("ThirdPersonController")
    # A third-person camera with no character to follow: it says so and leaves the main camera alone.
    project.game_object("LoneCamera", position=(340, 0, 0)).script("ThirdPersonCamera")


def add_combiner(project):
    # Two strip meshes: a quad of 4 indices and a strip of 3 triangles over 5 vertices.
    project.add("Mesh", "quadStrip", {
        "m_Name": "QuadStrip", "vertices": [[0, 0, 0], [0, 1, 0], [1, 0, 0], [1, 1, 0]],
        "normals": [[0, 0, -1]] * 4, "uv": [[0, 0], [0, 1], [1, 0], [1, 1]],
        "subMeshes": [{"strip": [0, 1, 2, 3]}]})
    project.add("Mesh", "fiveStrip", {
        "m_Name": "FiveStrip", "vertices": [[0, 0, 0], [0, 1, 0], [0.5, 0, 0], [0.5, 1, 0], [1, 0, 0]],
        "normals": [[0, 0, -1]] * 5, "subMeshes": [{"strip": [0, 1, 2, 3, 4]}]})
    for key, colour in [("red", "1, 0, 0, 1"), ("blue", "0, 0, 1, 1")]:
        name = key.capitalize()
        project.add("Shader", key + "Shader", {"m_Name": "Test/Solid " + name, "m_Script":
                    "Shader \"Test/Solid %s\" { SubShader { Pass { Cull Off Color (%s) } } }" % (name, colour)})
        project.add("Material", key, {"m_Name": name, "m_Shader": ref(key + "Shader")})

    # Group: six children of two materials, in a row in front of a camera of their own (the only
    # renderers any camera sees); the probe turns its combiner on at frame 4.
    view = project.game_object("combinerCamera", "Combiner Camera", position=(400, 1.5, -10))
    view.component("Camera", "Camera", {"m_ClearFlags": 2, "m_Depth": 1})
    group = project.game_object("Group", position=(400, 1, 10))
    group.script("CombineChildren", enabled=False)
    pieces = [("quadStrip", "red"), ("fiveStrip", "red"), ("fiveStrip", "blue"), ("quadStrip", "blue"),
              ("quadStrip", "red"), ("fiveStrip", "blue")]
    for i, (mesh, material) in enumerate(pieces):
        child = project.game_object("piece%d" % i, "Piece %d" % i, position=(-4.5 + 1.5 * i, 0, 0), parent=group)
        child.component("MeshFilter", "Filter", {"m_Mesh": ref(mesh)})
        child.component("MeshRenderer", "Renderer", {"m_Materials": [ref(material)]})

    # Edges: a disabled renderer, a filter without renderer, an empty material slot, two materials over
    # one sub-mesh; all of one material, so the combined mesh goes onto the group itself.
    edges = project.game_object("EdgeGroup", position=(430, 1, 10))
    edges.script("CombineChildren")
    for i, (mesh, materials, enabled) in enumerate([
            ("quadStrip", ["red"], False), ("quadStrip", None, True), ("quadStrip", ["red", None], True),
            ("fiveStrip", ["red", "red"], True)]):
        child = project.game_object("edge%d" % i, "Edge %d" % i, position=(1.5 * i, 0, 0), parent=edges)
        child.component("MeshFilter", "Filter", {"m_Mesh": ref(mesh)})
        if materials is not None:
            child.component("MeshRenderer", "Renderer", {
                "m_Enabled": enabled, "m_Materials": [ref(m) if m else None for m in materials]})


def add(project):
    for name in STOCK_CLASSES:
        project.stock_script(name)
    add_motor(project)
    add_third_person(project)
    add_combiner(project)
