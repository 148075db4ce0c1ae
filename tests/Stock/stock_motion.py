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
    # Rider: stands on a kinematic platform that the probe moves along +x.
    platform = project.game_object("Platform", position=(120, -0.25, 0))
    platform.component("BoxCollider", "Box", {"m_Size": [6, 0.5, 6]})
    platform.component("Rigidbody", "Body", {"m_IsKinematic": True, "m_UseGravity": False})
    motor_character(project, "Rider", (120, 0.02, 0))
    # Turner: platform-game input, first facing +x; holding w asks it to face +z.
    floor(project, "turnerFloor", 160)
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
    # Pauser: steps in Update, so a frame of time scale 0 reaches its step.
    floor(project, "pauserFloor", 240)
    motor_character(project, "Pauser", (240, 0.02, 0), motor={"runInFixedStep": False})


def add(project):
    for name in STOCK_CLASSES:
        project.stock_script(name)
    add_motor(project)
