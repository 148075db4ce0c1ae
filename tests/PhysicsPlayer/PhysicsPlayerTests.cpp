// plovex steps the bundle of tests/PhysicsPlayer/physics.json: a crate falls onto the ground and
// rests, a ball falls through a trigger zone onto the ground, two bodies of different mass are pushed
// with a relative velocity change from Update, and a probe queries the scene. The scripts log what
// their messages and queries report; these tests read the lines back.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Enough frames of 1/30 s for the crate to land and fall asleep (its watcher reports at frame 120).
constexpr int kFrames = 130;

const ProcessResult& PlayedOnce()
{
    // The audio report at the end gives the velocity each playing source last handed the audio kit.
    static const ProcessResult run = RunPlovex(QUELT_BUNDLE, kFrames, {"--report-audio"}, {});
    return run;
}

std::vector<std::string> Lines()
{
    return MarkedLines(PlayedOnce().output, "physics: ");
}

int CountStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

std::string FirstStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "missing: " + prefix;
}
} // namespace

TEST(PhysicsPlayer, TheCrateLandsOnTheGroundRestsOnItsTopAndSleeps)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    // The ground's top is at 0.5 and the crate's half height 0.5.
    EXPECT_EQ(FirstStarting(Lines(), "rest "), "rest y=1.000 sleeping=True") << PlayedOnce().output;
}

TEST(PhysicsPlayer, BothSidesOfTheLandingReceiveTheirOwnViewOfTheCollision)
{
    const std::vector<std::string> lines = Lines();
    const std::string crate = FirstStarting(lines, "enter crate ");
    const std::string ground = FirstStarting(lines, "enter ground other=Crate");
    // The crate sees the static ground (no body), its own collider first and the normal pointing up at
    // it; the ground sees the crate's body and the normal pointing down at the ground.
    EXPECT_EQ(crate.rfind("enter crate other=Ground body=none points=", 0), 0u) << crate;
    EXPECT_NE(crate.find(" this=Crate normalY=1.000"), std::string::npos) << crate;
    EXPECT_EQ(crate.find("points=0"), std::string::npos)
        << "every Enter carries its contact points: " << crate;
    EXPECT_NE(ground.find("body=Crate"), std::string::npos) << ground;
    EXPECT_NE(ground.find(" this=Ground normalY=-1.000"), std::string::npos) << ground;
    EXPECT_EQ(CountStarting(lines, "enter crate other=Ground"), 1);
    EXPECT_EQ(CountStarting(lines, "exit crate"), 0) << "a resting pair never flickers";
    EXPECT_GT(CountStarting(lines, "stay crate other=Ground"), 10);
}

TEST(PhysicsPlayer, ImmediateDestructionIsRefusedInsideACollisionMessage)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "after destroy attempt"), "after destroy attempt other alive=True");
    EXPECT_NE(
        PlayedOnce().output.find("Destroying object immediately is not permitted during physics trigger "
                                 "and contact callbacks. You must use Destroy instead."),
        std::string::npos);
}

TEST(PhysicsPlayer, TheBallCrossesTheTriggerZoneAndBothSidesAreTold)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(CountStarting(lines, "trigger enter zone other=Ball"), 1);
    EXPECT_EQ(CountStarting(lines, "trigger exit zone other=Ball"), 1);
    EXPECT_EQ(CountStarting(lines, "trigger enter ball other=Zone"), 1);
    EXPECT_EQ(CountStarting(lines, "trigger exit ball other=Zone"), 1);
    EXPECT_EQ(CountStarting(lines, "enter ball other=Ground"), 1) << "it lands on the ground below";
    EXPECT_EQ(CountStarting(lines, "enter zone"), 0) << "a trigger sends no collision messages";
}

TEST(PhysicsPlayer, ARelativeVelocityChangeFromUpdateIsTheTurnedVectorForAnyMass)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "pushed mass=1.000"), "pushed mass=1.000 velocity=0.000,0.000,-1.000");
    EXPECT_EQ(FirstStarting(lines, "pushed mass=10.000"), "pushed mass=10.000 velocity=0.000,0.000,-1.000");
}

TEST(PhysicsPlayer, QueriesHonourLayerMasksAndTheRaysSeeTheTrigger)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "ray all layers="), "ray all layers=Zone distance=6.500");
    EXPECT_EQ(FirstStarting(lines, "ray layer 8="), "ray layer 8=Zone");
    EXPECT_EQ(FirstStarting(lines, "ray layer 0="), "ray layer 0=Ground");
    EXPECT_EQ(FirstStarting(lines, "ray layer 9="), "ray layer 9=False");
    EXPECT_EQ(FirstStarting(lines, "ray zero direction="), "ray zero direction=False");
    EXPECT_EQ(FirstStarting(lines, "linecast="), "linecast=True");
    EXPECT_EQ(FirstStarting(lines, "raycast all="), "raycast all=2");
    EXPECT_EQ(FirstStarting(lines, "sphere cast="), "sphere cast=Zone");
    EXPECT_EQ(FirstStarting(lines, "overlap="), "overlap=1");
    EXPECT_EQ(FirstStarting(lines, "gravity="), "gravity=0.000,-9.810,0.000");
    EXPECT_EQ(FirstStarting(lines, "padded rows collide="), "padded rows collide=True");
}

TEST(PhysicsPlayer, TheScriptsPhysicsClassesReadBackWhatTheEngineKeeps)
{
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> expected = {
        "material name=Ice dynamic=0.050 static=0.400 bounce=1.500 combine=Minimum",
        "instanced name=Ice (Instance) again same=True shared now=True",
        "size=2.000,4.000,6.000 trigger=False body=none",
        "collider ray=True same=True distance=9.000 bounds=1.000,2.000,3.000",
        "collider miss=False null=True",
        "constraints=0 sweep zero=False sweep all zero=0 ray all zero=0",
        "penalty=0.000 solver=8",
        "mass=4.000 drag=0.500 gravity=False kinematic=False interpolation=None",
        "destroyed body: NullReferenceException",
        "destroyed body sweeps: zero=False all zero=0 down: NullReferenceException",
        "constant force moved right=True y=8.000",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\n"
                                                                            << PlayedOnce().output;
}

TEST(PhysicsPlayer, ASoundOnAMovingBodyTakesTheBodysVelocity)
{
    // The siren's body moves at (0,0,-7) with 1 or 2 fixed steps per frame, so a velocity made from its
    // motion per frame would read -4.2 or -8.4.
    const std::vector<std::string> lines =
        MarkedLines(PlayedOnce().output, "plovex: audio source Siren velocity ");
    ASSERT_EQ(lines.size(), 1u) << PlayedOnce().output;
    EXPECT_EQ(lines[0], "0.000,0.000,-7.000");
}

TEST(PhysicsPlayer, ReadyMadeShapesCarryTheirMeshAndAColliderFittedToIt)
{
    const std::vector<std::string> lines = Lines();
    // The components in order; the plane's mesh collider takes the plane's mesh.
    const char* expected[] = {
        "primitive -1 null",
        "primitive 0 Sphere active=True Transform,MeshFilter,SphereCollider,MeshRenderer mesh=Sphere "
        "bounds=1.000,1.000,1.000 sphere radius=0.500 center=0.000,0.000,0.000",
        "primitive 1 Capsule active=True Transform,MeshFilter,CapsuleCollider,MeshRenderer mesh=Capsule "
        "bounds=1.000,2.000,1.000 capsule radius=0.500 height=2.000 center=0.000,0.000,0.000",
        "primitive 2 Cylinder active=True Transform,MeshFilter,CapsuleCollider,MeshRenderer mesh=Cylinder "
        "bounds=1.000,2.000,1.000 capsule radius=0.500 height=2.000 center=0.000,0.000,0.000",
        "primitive 3 Cube active=True Transform,MeshFilter,BoxCollider,MeshRenderer mesh=Cube "
        "bounds=1.000,1.000,1.000 box size=1.000,1.000,1.000 center=0.000,0.000,0.000",
        "primitive 4 Plane active=True Transform,MeshFilter,MeshCollider,MeshRenderer mesh=Plane "
        "bounds=10.000,0.000,10.000 mesh=Plane convex=False",
        "primitive 5 null"};
    for (const char* line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
    // Added later, a box takes the capsule renderer's 1x2x1 bounds and a sphere the cylinder's largest
    // extent (without bounds they would be 1x1x1 and 0.5).
    EXPECT_EQ(FirstStarting(lines, "added "), "added box box size=1.000,2.000,1.000 center=0.000,0.000,0.000 "
                                              "added sphere sphere radius=1.000 center=0.000,0.000,0.000");
}

namespace
{
// A number after "key=" in a line, or a huge value when it is missing.
float ValueOf(const std::string& line, const std::string& key)
{
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? 1e9f : std::stof(line.substr(at + key.size() + 2));
}
} // namespace

// Controllers stand with their centres at 1.082 (the skin width 0.08 above ground, radius 0.3, height
// 2); the probe (Fixtures/ControllerProbe.cs) walks each on its own patch and reports at frame 70.
TEST(PhysicsPlayer, TheBuiltControllerLoadsItsValues)
{
    EXPECT_EQ(FirstStarting(Lines(), "controller loaded "),
              "controller loaded height=1.800 radius=0.400 slope=40.000 step=0.250 center=0.000,0.900,0.000 "
              "detect=True");
}

TEST(PhysicsPlayer, ControllersClimbStepsAndSlopesWithinTheirLimitsOnly)
{
    const std::vector<std::string> lines = Lines();
    const std::string low = FirstStarting(lines, "controller Step0.290 ");
    EXPECT_NEAR(ValueOf(low, "top"), 1.082f + 0.29f, 0.01f) << low;
    const std::string high = FirstStarting(lines, "controller Step0.310 ");
    EXPECT_NEAR(ValueOf(high, "top"), 1.082f, 0.01f) << high;
    EXPECT_LT(ValueOf(high, "x"), 1.0f) << high;
    const std::string gentle = FirstStarting(lines, "controller Slope40 ");
    EXPECT_GT(ValueOf(gentle, "top"), 2.5f) << gentle;
    const std::string steep = FirstStarting(lines, "controller Slope50 ");
    EXPECT_NEAR(ValueOf(steep, "top"), 1.082f, 0.01f) << steep;
    EXPECT_LT(ValueOf(steep, "x"), 1.0f) << steep;
    // The same ramps as mesh colliders.
    const std::string meshGentle = FirstStarting(lines, "controller MeshSlope40 ");
    EXPECT_GT(ValueOf(meshGentle, "top"), 2.5f) << meshGentle;
    const std::string meshSteep = FirstStarting(lines, "controller MeshSlope50 ");
    EXPECT_NEAR(ValueOf(meshSteep, "top"), 1.082f, 0.01f) << meshSteep;
    EXPECT_LT(ValueOf(meshSteep, "x"), 1.0f) << meshSteep;
}

TEST(PhysicsPlayer, ControllersSlideAlongWallsAndPassIgnoredLayers)
{
    const std::vector<std::string> lines = Lines();
    const std::string wall = FirstStarting(lines, "controller Wall45 ");
    EXPECT_GT(ValueOf(wall, "z"), 2.0f) << wall;
    EXPECT_NEAR(ValueOf(wall, "y"), 1.082f, 0.01f) << wall;
    const std::string ghost = FirstStarting(lines, "controller Ghost ");
    EXPECT_GT(ValueOf(ghost, "x"), 2.0f) << "its layer ignores the wall's: " << ghost;
}

TEST(PhysicsPlayer, ControllerFlagsAgreeAndEveryShapeMetIsToldOncePerMove)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "controller flags disagree "), "controller flags disagree 0");
    EXPECT_EQ(FirstStarting(lines, "controller hits "),
              "controller hits most per shape=1 wall=True floor=True");
    EXPECT_EQ(CountStarting(lines, "controller hit with the wrong"), 0);
    // Along a mesh floor into a wall of the same mesh collider: each met once per move, and both met.
    EXPECT_EQ(FirstStarting(lines, "controller mesh hits "), "controller mesh hits most floor=1 wall=1");
    const std::string meshWalker = FirstStarting(lines, "controller MeshHits ");
    EXPECT_NEAR(ValueOf(meshWalker, "x"), 0.42f, 0.02f)
        << "held off the wall by radius and skin: " << meshWalker;
    EXPECT_GT(ValueOf(meshWalker, "z"), 1.0f) << "slides along it: " << meshWalker;
    // A handler moving its controller back from inside a move: both moves finish, the nested one told
    // of its own hits, and the walker is held off the wall.
    EXPECT_EQ(FirstStarting(lines, "controller nested "), "controller nested moves>0=True their hits>0=True");
    const std::string nested = FirstStarting(lines, "controller Nested ");
    EXPECT_LT(ValueOf(nested, "x"), 0.6f) << nested;
    EXPECT_NEAR(ValueOf(nested, "y"), 1.082f, 0.01f) << nested;
    // The handler's deactivation takes the controller away inside the move, which still returns.
    EXPECT_EQ(FirstStarting(lines, "controller deactivated in its handler "),
              "controller deactivated in its handler flags=4 active=False");
}

// On a 30-degree ramp under the slope limit (a box, and a mesh of many triangles) a controller pulled
// only by SimpleMove's gravity stays where it landed, grounded; walking as a script walks a grounded
// character (no downward part while grounded) it is grounded after every move, on a box floor and
// across a mesh floor's seams; a handler that makes its controller again on every hit keeps each move.
TEST(PhysicsPlayer, ControllersStandOnWalkableSlopesAndStayGroundedWhileWalking)
{
    const std::vector<std::string> lines = Lines();
    for (const char* name : {"StandBox", "StandMesh"})
    {
        const std::string stands = FirstStarting(lines, std::string("controller stands ") + name + " ");
        EXPECT_LT(ValueOf(stands, "drift"), 0.002f) << stands;
        EXPECT_NE(stands.find(" below=63/69 grounded=True"), std::string::npos)
            << "every move after landing: " << stands;
    }
    for (const char* name : {"GroundedBox", "GroundedMesh"})
    {
        const std::string walks = FirstStarting(lines, std::string("controller walks ") + name + " ");
        EXPECT_EQ(ValueOf(walks, "ungrounded"), 0.0f) << walks;
        EXPECT_NEAR(ValueOf(walks, "y"), 1.082f, 0.005f) << walks;
        EXPECT_GT(ValueOf(walks, "x"), 6.5f) << walks;
    }
    EXPECT_EQ(FirstStarting(lines, "controller remade "),
              "controller remade x=6.898 y=1.082 below=69 remade>0=True velocity=2.999");
}

// A fresh controller (step 0.3, slope 45, height 2) given non-finite motion or settings, or a negative
// step offset: each is refused with its log line and it stays where it stood with its values.
TEST(PhysicsPlayer, AControllerRefusesValuesItCannotTakeAndStaysPut)
{
    EXPECT_EQ(FirstStarting(Lines(), "controller refused "),
              "controller refused flags=0 moved=False step=0.300 slope=45.000 height=2.000");
    for (const char* log : {"CharacterController.Move refused", "CharacterController.SimpleMove refused",
                            "CharacterController.stepOffset refused: the value is negative.",
                            "CharacterController.slopeLimit refused", "CharacterController.height refused"})
        EXPECT_NE(PlayedOnce().output.find(log), std::string::npos) << log;
}

TEST(PhysicsPlayer, SimpleMoveOffALedgeKeepsTheGroundedSpeed)
{
    EXPECT_EQ(FirstStarting(Lines(), "controller ledge "),
              "controller ledge vx=2.000 vy<0=True grounded=False");
}

TEST(PhysicsPlayer, AStaticTriggerAndBodiesSeeTheControllersCapsule)
{
    const std::vector<std::string> lines = Lines();
    for (const char* line : {"trigger enter zone other=Visitor", "trigger enter visitor other=Zone",
                             "trigger exit zone other=Visitor", "trigger exit visitor other=Zone"})
        EXPECT_EQ(CountStarting(lines, line), 1) << line;
    // A box rests on the capsule's top (1.082 + 1 + its half size 0.25); with detectCollisions off it
    // falls through onto the ground.
    // A ray from above meets the capsule's top, 1 above its centre (the skin is a gap kept by moves, not
    // part of the shape), and names the controller.
    const std::string ray = FirstStarting(lines, "controller ray ");
    EXPECT_EQ(ray.rfind("controller ray hit=Refuser controller=True same=True top=", 0), 0u) << ray;
    EXPECT_NEAR(ValueOf(ray, "top"), 1.0f, 0.01f) << ray;
    const std::string bodies = FirstStarting(lines, "controller bodies ");
    EXPECT_NEAR(ValueOf(bodies, "on"), 2.332f, 0.03f) << bodies;
    EXPECT_NEAR(ValueOf(bodies, "through"), 0.25f, 0.03f) << bodies;
}

// Joints (Fixtures/JointProbe.cs, reported at frame 100): the door the data builder wrote is a hinge
// about its left edge with limits of 30 degrees, pushed open both ways.
TEST(PhysicsPlayer, AHingePushedPastItsLimitsStaysWithinThemAndMeasuresItsAngle)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "joint loaded "),
              "joint loaded limits=-30.000,30.000 use=True axis=0.000,1.000,0.000 anchor=-0.500,0.000,0.000 "
              "body=world");
    const std::string door = FirstStarting(lines, "joint door ");
    EXPECT_LT(ValueOf(door, "widest"), 31.0f) << door;
    EXPECT_GT(ValueOf(door, "widest"), 25.0f) << "it was pushed to its limit: " << door;
    EXPECT_LT(ValueOf(door, "error"), 1.0f) << door;
    EXPECT_LT(ValueOf(door, "last"), -25.0f) << "then the other way: " << door;
}

TEST(PhysicsPlayer, AHingeMotorReachesItsSpeed)
{
    const std::string motor = FirstStarting(Lines(), "joint motor ");
    EXPECT_NEAR(ValueOf(motor, "velocity"), 90.0f, 1.0f) << motor;
    // A motor record set and read back by a script keeps its values and its free-spin flag.
    EXPECT_EQ(FirstStarting(Lines(), "joint idle motor "),
              "joint idle motor velocity=-7.000 force=3.000 freeSpin=True use=False");
}

TEST(PhysicsPlayer, AJointPastItsBreakForceIsToldOnceAndIsGoneBeforeTheNextUpdate)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(CountStarting(lines, "joint break "), 1);
    EXPECT_EQ(FirstStarting(lines, "joint break "), "joint break impulse>0=True still there=True");
    EXPECT_EQ(FirstStarting(lines, "joint gone before update="), "joint gone before update=True");
    EXPECT_EQ(FirstStarting(lines, "joint breaks="), "joint breaks=1");
}

// The bob is tied to the world point where its anchor was at creation, so it starts at distance 0 and
// is pushed out to the near end at once; its band is 0.5..1 (loaded swapped), then 0.5..2 after a
// setter, and a steady push holds it at the far end.
TEST(PhysicsPlayer, ASpringJointWithSwappedDistancesHoldsTheBandBetweenThem)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "joint spring loaded "),
              "joint spring loaded spring=5.000 damper=1.000 min=1.000 max=0.500");
    // Added at run time: the defaults, the anchor at the top of the object's local bounds.
    EXPECT_EQ(FirstStarting(lines, "joint spring added "),
              "joint spring added spring=2.000 damper=0.200 min=0.000 max=0.500 anchor=0.000,0.500,0.000");
    // A negative spring and non-finite values are refused (one log line each); the old values stay.
    EXPECT_EQ(FirstStarting(lines, "joint spring refused "),
              "joint spring refused spring=2.000 damper=0.200 max=0.500");
    const std::string bob = FirstStarting(lines, "joint spring nearest");
    EXPECT_GE(ValueOf(bob, "nearest"), 0.49f) << bob;
    EXPECT_LE(ValueOf(bob, "farthest"), 1.01f) << bob;
    EXPECT_GT(ValueOf(bob, "farthest"), 0.99f) << "the push took it to the far end: " << bob;
    EXPECT_LE(ValueOf(bob, "widened"), 2.01f) << bob;
    EXPECT_NEAR(ValueOf(bob, "last"), 2.0f, 0.01f) << bob;
}

// Character joints: the loaded limb's limits come back clamped (twist to -180..180, swings to 0..180);
// one added at run time has the defaults, with its pose at creation as the target rotation; the
// chain pushed sideways keeps each joint's swing within the larger swing limit (40) and its sockets
// together. A harder push takes a chain past its limits (see Runtime/Dynamics/README.md).
TEST(PhysicsPlayer, CharacterJointsKeepTheirLimitsInAChain)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "joint character loaded "),
              "joint character loaded low=-180.000,0.500 high=70.000 swing1=0.000 swing2=180.000 "
              "swingAxis=1.000,0.000,0.000");
    // The file carries no rotation drive: the loaded limb has the defaults, and no target spin.
    EXPECT_EQ(FirstStarting(lines, "joint character loaded drive="),
              "joint character loaded drive=50.000,5.000,20.000 spin=0.000,0.000,0.000");
    EXPECT_EQ(
        FirstStarting(lines, "joint character added "),
        "joint character added low=-20.000 high=70.000 swing1=40.000 swing2=0.000 drive=50.000,5.000,20.000 "
        "anchor=0.000,0.500,0.000 target=0.000");
    const std::string chain = FirstStarting(lines, "joint character swing=");
    EXPECT_LE(ValueOf(chain, "swing"), 42.0f) << chain;
    EXPECT_GT(ValueOf(chain, "swing"), 35.0f) << "pushed to the limit: " << chain;
    EXPECT_LT(ValueOf(chain, "gap"), 0.02f) << chain;
}

// A spring joint added at run time to a body where it hangs (distance 0, the band 0..0.5) lets it
// drop to the band's end; rods hung level by character joints with unequal swing limits droop under
// gravity onto the limit they meet, 20 or 60, within a degree; and a configurable joint whose
// connected body was deactivated stays unbound when a drive is set, so its weightless body stays put.
TEST(PhysicsPlayer, JointsHoldTheirLimitsAndAnUnboundJointStaysUnbound)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_NEAR(ValueOf(FirstStarting(lines, "joint spring zero "), "drop"), 0.5f, 0.01f);
    const std::string rod0 = FirstStarting(lines, "joint rod0 "), rod1 = FirstStarting(lines, "joint rod1 ");
    EXPECT_NEAR(ValueOf(rod0, "droop"), 20.0f, 1.0f) << rod0;
    EXPECT_NEAR(ValueOf(rod1, "droop"), 60.0f, 1.0f) << rod1;
    EXPECT_LT(std::fabs(ValueOf(rod0, "sideways")), 1.0f) << rod0;
    EXPECT_LT(ValueOf(FirstStarting(lines, "joint tethered "), "moved"), 0.01f);
}

// A unit box dropped turned 45 degrees onto a corner of a floor of 32 triangles rests on it; a ray on
// a mirrored mesh collider (scale -1 along X) weights the hit triangle's own corners, and the mesh
// given through `MeshCollider.mesh` is its shared mesh.
TEST(PhysicsPlayer, ABoxRestsOnATessellatedFloorAndAMirroredFloorWeightsItsOwnCorners)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "mesh grid box "), "mesh grid box y=0.500 speed=0.000 spin=0.000");
    EXPECT_EQ(FirstStarting(lines, "mesh mirrored "),
              "mesh mirrored hit=True triangle=0 barycentric=0.100,0.200,0.700 uv=0.900,0.200 mesh=True "
              "shared=True");
}

// Configurable joints (Fixtures/ConfigurableProbe.cs), made after the other joint checks. Added at run
// time: every motion free, drives off and the projection values at their defaults; then a slider
// limited to 0.5 along world X, every other motion locked, pushed along X under gravity, goes out to
// its limit and neither falls nor turns; a weightless block with a damped X position drive settles
// on its target, 1 along X, and its slerp drive turns it to its target rotation. A soft limit of 0.1
// (spring 400) pushed by 20 N settles 20 / 400 past it; a hard one with bounciness 1 sends a block
// met at 1 m/s back at nearly that speed.
TEST(PhysicsPlayer, ConfigurableJointsLimitAndDriveTheirMotions)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "configurable added "),
              "configurable added motions=222222 secondary=0.000,1.000,0.000 drive=0,0.000 mode=0 "
              "projection=0,0.100,5.000 world=False");
    EXPECT_EQ(FirstStarting(lines, "configurable set "), "configurable set motions=100000 limit=0.500");
    EXPECT_EQ(FirstStarting(lines, "configurable drive "),
              "configurable drive spring=200.000 target=1.000,0.000,0.000");
    const std::string slider = FirstStarting(lines, "configurable slider ");
    EXPECT_LE(ValueOf(slider, "farthest"), 0.51f) << slider;
    EXPECT_GT(ValueOf(slider, "farthest"), 0.45f) << "pushed out to the limit: " << slider;
    EXPECT_LT(ValueOf(slider, "drift"), 0.01f) << slider;
    EXPECT_LT(ValueOf(slider, "turn"), 1.0f) << slider;
    const std::string soft = FirstStarting(lines, "configurable soft ");
    EXPECT_NEAR(ValueOf(soft, "along"), 0.15f, 0.01f) << soft;
    EXPECT_GT(ValueOf(soft, "back"), 0.8f) << "bounced: " << soft;
    EXPECT_LT(ValueOf(soft, "back"), 1.05f) << soft;
    // The hook the data builder wrote: its values come back; configured in world space, its one free
    // motion (twist, -20..20) is about world X, the axis a live edit set (written as world Z), although
    // the hook is turned a quarter about Y. Pushed
    // about X and Z, it turns about X only and rests on the limit; arriving at speed it passes the
    // limit by about one step's turn before the limit puts it back (see Runtime/Dynamics/README.md).
    EXPECT_EQ(FirstStarting(lines, "configurable loaded "),
              "configurable loaded axis=0.000,0.000,1.000 motions=000100 twist=-20.000,20.000 "
              "slerp=2,5.000,1.000,100.000 projection=1,0.500 world=True");
    const std::string hook = FirstStarting(lines, "configurable hook ");
    EXPECT_LT(ValueOf(hook, "twist"), 26.0f) << hook;
    EXPECT_NEAR(ValueOf(hook, "last"), 20.0f, 0.5f) << hook;
    EXPECT_LT(ValueOf(hook, "other"), 2.0f) << "about world X, not the hook's own: " << hook;
    EXPECT_LT(ValueOf(hook, "gap"), 0.01f) << hook;
    // Configured in world space on a block turned a quarter about Y, the position drive takes it to its
    // target along world X: the joint's own body stays the kit's first actor (see
    // Runtime/Dynamics/README.md).
    const std::string worldDriven = FirstStarting(lines, "configurable world driven ");
    EXPECT_NEAR(ValueOf(worldDriven, "x"), 1.0f, 0.01f) << worldDriven;
    EXPECT_LT(ValueOf(worldDriven, "across"), 0.01f) << worldDriven;
    const std::string driven = FirstStarting(lines, "configurable driven ");
    EXPECT_NEAR(ValueOf(driven, "along"), 1.0f, 0.01f) << driven;
    EXPECT_LT(ValueOf(driven, "across"), 0.01f) << driven;
    EXPECT_LT(ValueOf(driven, "speed"), 0.05f) << "the damper settles it: " << driven;
    // Its slerp drive turns it a quarter about world Y and holds it there.
    const std::string slerp = FirstStarting(lines, "configurable slerp ");
    EXPECT_NEAR(ValueOf(slerp, "angle"), 90.0f, 1.0f) << slerp;
    EXPECT_GT(ValueOf(slerp, "up"), 0.999f) << "about Y only: " << slerp;
    EXPECT_LT(ValueOf(slerp, "spin"), 0.05f) << slerp;
    EXPECT_NE(slerp.find("forward=1.000,"), std::string::npos) << "the turn's sign: " << slerp;
}

// A body on four ray colliders of length 1 (its box 0.2 thick, the floor's top at 0.1) dropped from
// 0.5 higher comes to rest with its centre 1 above the floor.
TEST(PhysicsPlayer, FourRayCollidersHoldABodyTheirLengthAboveAFloor)
{
    const std::string stilts = FirstStarting(Lines(), "ray stilts ");
    EXPECT_NEAR(ValueOf(stilts, "height"), 1.0f, 0.02f) << stilts;
    EXPECT_NE(stilts.find(" length=1.000 center=0.400,0.000,0.400 "), std::string::npos) << stilts;
}

// A mesh collider made by a script from a two-triangle floor with two coordinate sets and a renderer:
// a box rests on it, and a ray at (3, -1) from the floor's centre names the first triangle, 0.4 of the
// way to each of its last two corners, with the coordinates there.
TEST(PhysicsPlayer, ABoxRestsOnAScriptsMeshColliderAndRaysNameItsTriangle)
{
    const std::string floor = FirstStarting(Lines(), "mesh floor ");
    EXPECT_NEAR(ValueOf(floor, "y"), 0.5f, 0.02f) << floor;
    EXPECT_NE(floor.find(" hit=True triangle=0 barycentric=0.200,0.400,0.400 collider=MeshFloor"),
              std::string::npos)
        << floor;
    // The triangle's corners 0, 2, 1 weighted 0.2, 0.4, 0.4: set 0 (0,0) (1,1) (1,0), set 1 half of it,
    // and the lightmap coordinate set 1 through the renderer's tiling (2, 2) and offset (0.1, 0.2).
    EXPECT_NE(floor.find(" uv=0.800,0.400 uv2=0.400,0.200 lightmap=0.900,0.600"), std::string::npos) << floor;
    // A box has no texture coordinates.
    EXPECT_EQ(FirstStarting(Lines(), "mesh box uv "),
              "mesh box uv hit=True uv=0.000,0.000 lightmap=0.000,0.000");
}

// A mesh collider of one triangle (cooked as two) is hit from above and below at a third of the way to
// each of its last two corners: triangle 0 either way, with its coordinates there.
TEST(PhysicsPlayer, ASingleTriangleMeshColliderReportsTriangleZeroFromEitherSide)
{
    EXPECT_EQ(FirstStarting(Lines(), "mesh single "),
              "mesh single above=True triangle=0 uv=0.333,0.333 below=True triangle=0 uv=0.333,0.333");
}

// A convex mesh collider of a unit cube's corners on a body rests on a ready-made plane (its mesh
// collider), and rays find the hull's top.
TEST(PhysicsPlayer, AConvexBodyRestsOnThePlane)
{
    const std::string gem = FirstStarting(Lines(), "mesh convex ");
    EXPECT_NEAR(ValueOf(gem, "y"), 0.5f, 0.02f) << gem;
    EXPECT_NE(gem.find(" hit=Gem "), std::string::npos) << gem;
    EXPECT_NEAR(ValueOf(gem, "top"), 1.0f, 0.02f) << gem;
    EXPECT_NE(gem.find(" convex=True"), std::string::npos) << gem;
}

// The data builder's mesh collider on the built-in plane mesh: the builder asks the mesh to cook at
// load, and the collider finds the cook and is hit.
TEST(PhysicsPlayer, ABuiltMeshColliderIsCookedAtLoadAndHit)
{
    EXPECT_EQ(FirstStarting(Lines(), "mesh built floor "),
              "mesh built floor hit=True collider=BuiltMeshFloor distance=5.000");
    // (2, 1) from the centre of the 10 x 10 plane; it has one coordinate set, which set 1 falls back to.
    EXPECT_EQ(FirstStarting(Lines(), "mesh built uv="), "mesh built uv=0.700,0.600 lightmap=0.700,0.600");
}

TEST(PhysicsPlayer, AFixedJointHoldsTwoBodiesAndAnOrphanedJointSurvives)
{
    const std::vector<std::string> lines = Lines();
    const std::string fixed = FirstStarting(lines, "joint fixed ");
    EXPECT_LT(ValueOf(fixed, "change"), 0.01f) << fixed;
    // Its connected body was deactivated, then destroyed: the joint stays, unbound.
    EXPECT_EQ(FirstStarting(lines, "joint orphan "), "joint orphan alive=True angle=0.000");
}

// Wheels (Fixtures/WheelProbe.cs): the car the data builder wrote falls onto its floor, rests, is driven
// and braked; two cars built at run time steer their front pairs by -30 and 30 degrees.
TEST(PhysicsPlayer, TheBuilderWrittenCarRestsOnItsWheelsDrivesAndBrakes)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(
        FirstStarting(lines, "wheel loaded "),
        "wheel loaded count=4 radius=0.300 travel=0.300 spring=8000.000 mass=10.000 curve=1,20000,2,10000,1");
    EXPECT_EQ(FirstStarting(lines, "wheel air "), "wheel air hit=False grounded=False record kept=True");
    // Each wheel within 5 % of m g / 4, standing on the floor's collider.
    EXPECT_EQ(FirstStarting(lines, "wheel rest "),
              "wheel rest hits=4 within5%=4 ground=CarFloor grounded=True");
    EXPECT_EQ(FirstStarting(lines, "wheel drive "),
              "wheel drive faster=True forward=True rpm>10=True motor=30.000");
    EXPECT_EQ(FirstStarting(lines, "wheel brake "), "wheel brake stopped=True brake=200.000");
}

TEST(PhysicsPlayer, WheelsSteerByTheSignOfTheAngleAndRefuseWhatTheyCannotHold)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(FirstStarting(lines, "wheel steer "), "wheel steer left=True right=True");
    // A negative brake and a curve whose asymptote is not past its extremum are refused; steering reads
    // back in degrees.
    EXPECT_EQ(FirstStarting(lines, "wheel refused "),
              "wheel refused brake=0.000 steer=30.000 sideways asymptote=2");
    EXPECT_NE(PlayedOnce().output.find("WheelCollider.brakeTorque refused"), std::string::npos);
    // Without a rigid body there is no shape: torque is dropped and nothing touches.
    EXPECT_NE(PlayedOnce().output.find("WheelCollider requires an attached Rigidbody to function."),
              std::string::npos);
    EXPECT_EQ(FirstStarting(lines, "wheel loose "), "wheel loose grounded=False rpm=0.000 motor=0.000");
}
