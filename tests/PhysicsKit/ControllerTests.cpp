// The kit's character controller: steps, slopes, walls, flags, groups, hit reports, and what other
// bodies and triggers make of the capsule. Sizes are the engine's defaults: radius 0.3, total height
// 2, skin width 0.08, step offset 0.3, slope limit 45 degrees.
#include "tests/PhysicsKit/KitCookingBytes.h"
#include "tests/PhysicsKit/KitTestScene.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace PhysicsKitTest;

constexpr float kRadius = 0.3f;
constexpr float kCylinder = 1.4f;
constexpr float kSkin = 0.08f;
// Centre height of a capsule standing on ground at y = 0, the skin width above it.
constexpr float kStandingY = kSkin + kRadius + 0.5f * kCylinder;

struct HitLog : ControllerHitReport
{
    void OnShapeHit(const ControllerHit& hit) override { hits.push_back(hit); }
    std::vector<ControllerHit> hits;
};

Quaternionf AboutAxis(const Vector3f& axis, float degrees)
{
    const float half = 0.5f * degrees * 3.14159265f / 180.0f;
    return Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half),
                       std::cos(half));
}

class ControllerScene : public KitScene
{
public:
    ControllerScene() : manager(CreateControllerManager()) {}

    Controller* Make(const Vector3f& position, HitLog* log = nullptr, float stepOffset = 0.3f)
    {
        ControllerDescription d;
        d.position = position;
        d.radius = kRadius;
        d.height = kCylinder;
        d.skinWidth = kSkin;
        d.stepOffset = stepOffset;
        d.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
        d.report = log;
        return manager->CreateController(scene(), d);
    }

    // A static box with a rotation.
    Actor* Block(const Vector3f& halfExtents, const Vector3f& position, const Quaternionf& rotation,
                 const char* name, uint16_t group = 0)
    {
        ShapeDescription shape = Box(halfExtents, name);
        shape.group = group;
        ActorDescription actor;
        actor.globalPose.position = position;
        actor.globalPose.rotation = rotation;
        actor.shapes.push_back(shape);
        return scene().CreateActor(actor);
    }

    ~ControllerScene()
    {
        for (Actor* actor : meshActors)
            scene().ReleaseActor(*actor);
        for (TriangleMesh* mesh : meshes)
            ReleaseTriangleMesh(*mesh);
    }

    std::unique_ptr<ControllerManager> manager;
    std::vector<TriangleMesh*> meshes; // released after the actors that use them
    std::vector<Actor*> meshActors;
};

// Walks along +x with a little gravity each move; answers the flags of the last move.
uint32_t Walk(Controller& controller, int moves, float speed = 0.1f)
{
    uint32_t flags = 0;
    for (int i = 0; i < moves; ++i)
        flags = controller.Move(Vector3f(speed, -0.05f, 0.0f), ~0u, 0.0f);
    return flags;
}

TEST(KitController, ClimbsStepsUpToTheStepOffsetOnly)
{
    struct Case
    {
        float height;
        bool climbs;
    };
    for (const Case& c : {Case{0.29f, true}, Case{0.31f, false}})
    {
        ControllerScene s;
        s.Ground();
        // The step's face at x = 1, its top at c.height, running on to x = 4.
        s.Static(KitScene::Box(Vector3f(1.5f, 0.5f * c.height, 2.0f)), Vector3f(2.5f, 0.5f * c.height, 0.0f));
        Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
        ASSERT_NE(controller, nullptr);
        const uint32_t flags = Walk(*controller, 25);
        const Vector3f at = controller->GetPosition();
        if (c.climbs)
        {
            EXPECT_GT(at.x, 2.0f) << c.height;
            EXPECT_NEAR(at.y, kStandingY + c.height, 0.01f) << c.height;
        }
        else
        {
            EXPECT_LT(at.x, 1.0f - kRadius) << c.height;
            EXPECT_NEAR(at.y, kStandingY, 0.01f) << c.height;
            EXPECT_EQ(flags, kControllerSides | kControllerBelow) << c.height;
        }
    }
}

TEST(KitController, WalksUpSlopesWithinTheLimitAndTreatsSteeperOnesAsWalls)
{
    struct Case
    {
        float degrees;
        bool climbs;
    };
    for (const Case& c : {Case{40.0f, true}, Case{50.0f, false}})
    {
        ControllerScene s;
        s.Ground();
        // A ramp rising along +x from its foot at x = 1.
        const float radians = c.degrees * 3.14159265f / 180.0f;
        const float halfLength = 3.0f, halfThickness = 0.05f;
        const Vector3f along(std::cos(radians), std::sin(radians), 0.0f);
        const Vector3f normal(-std::sin(radians), std::cos(radians), 0.0f);
        const Vector3f centre = Vector3f(1.0f, 0.0f, 0.0f) + along * halfLength - normal * halfThickness;
        s.Block(Vector3f(halfLength, halfThickness, 2.0f), centre, AboutAxis(Vector3f(0, 0, 1), c.degrees),
                "ramp");
        Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
        ASSERT_NE(controller, nullptr);
        const uint32_t flags = Walk(*controller, 30, 0.05f);
        const Vector3f at = controller->GetPosition();
        if (c.climbs)
        {
            EXPECT_GT(at.y, kStandingY + 0.5f) << c.degrees;
            EXPECT_NE(flags & kControllerBelow, 0u) << c.degrees;
        }
        else
        {
            EXPECT_LT(at.y, kStandingY + 0.1f) << c.degrees;
            EXPECT_LT(at.x, 1.0f) << c.degrees;
        }
    }
}

// A controller standing on a 30-degree ramp (a box, or a mesh of many triangles) and moved straight
// down each frame, as gravity does, stays where it stands, grounded; one walking on level ground (a box
// or a tessellated mesh) with no downward part in its moves, as a script does while its controller is
// grounded, is grounded after every move and keeps its height.
TEST(KitController, StandsOnAWalkableSlopeAndIsGroundedOnEveryStepOfAWalk)
{
    for (bool mesh : {false, true})
    {
        SCOPED_TRACE(mesh ? "mesh" : "box");
        ControllerScene s;
        const float radians = 30.0f * 3.14159265f / 180.0f;
        const Quaternionf tilt = AboutAxis(Vector3f(0, 0, 1), 30.0f);
        // Ramp and floor: the ramp rises along +x through the origin; the floor lies at y = 0 further off.
        if (mesh)
        {
            std::vector<Vector3f> points;
            std::vector<uint32_t> triangles;
            constexpr int kCells = 8;
            for (int i = 0; i <= kCells; ++i)
                for (int j = 0; j <= kCells; ++j)
                    points.push_back(Vector3f(-4.0f + i, 0.0f, -4.0f + j));
            for (uint32_t i = 0; i < kCells; ++i)
                for (uint32_t j = 0; j < kCells; ++j)
                {
                    const uint32_t a = i * (kCells + 1) + j, b = a + kCells + 1;
                    triangles.insert(triangles.end(), {a, a + 1, b + 1, a, b + 1, b});
                }
            std::vector<Vector3f> ramp = points, floor = points;
            for (Vector3f& p : ramp)
                p = tilt * p;
            for (Vector3f& p : floor)
                p = p + Vector3f(20.0f, 0.0f, 0.0f);
            for (const std::vector<Vector3f>* corners : {&ramp, &floor})
            {
                KitCookingBytes bytes;
                ASSERT_TRUE(CookTriangleMesh(KitCookingMesh(*corners, triangles), bytes));
                s.meshes.push_back(CreateTriangleMesh(bytes));
                ShapeDescription shape;
                shape.type = kShapeMesh;
                shape.triangleMesh = s.meshes.back();
                s.meshActors.push_back(s.Static(shape, Vector3f(0, 0, 0)));
            }
        }
        else
        {
            s.Block(Vector3f(4.0f, 0.5f, 4.0f), tilt * Vector3f(0.0f, -0.5f, 0.0f), tilt, "ramp");
            s.Block(Vector3f(4.0f, 0.5f, 4.0f), Vector3f(20.0f, -0.5f, 0.0f), Quaternionf(0, 0, 0, 1),
                    "floor");
        }
        // On the ramp: dropped onto it, then 60 frames of gravity's pull.
        const Vector3f above = Vector3f(0.0f, kStandingY / std::cos(radians) + 0.05f, 0.0f);
        Controller* standing = s.Make(above);
        ASSERT_NE(standing, nullptr);
        standing->Move(Vector3f(0.0f, -0.2f, 0.0f), ~0u, 0.0f);
        const Vector3f landed = standing->GetPosition();
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(standing->Move(Vector3f(0.0f, -0.05f, 0.0f), ~0u, 0.0f), kControllerBelow) << i;
        ExpectNear(standing->GetPosition(), landed, 0.001f);
        EXPECT_LT(landed.y, above.y - 0.04f) << "it landed";

        Controller* walker = s.Make(Vector3f(18.0f, kStandingY + 0.05f, 0.0f));
        ASSERT_NE(walker, nullptr);
        walker->Move(Vector3f(0.0f, -0.2f, 0.0f), ~0u, 0.0f);
        for (int i = 0; i < 40; ++i)
        {
            EXPECT_EQ(walker->Move(Vector3f(0.1f, 0.0f, 0.03f), ~0u, 0.0f), kControllerBelow) << i;
            EXPECT_NEAR(walker->GetPosition().y, kStandingY, 0.005f) << i;
        }
        EXPECT_NEAR(walker->GetPosition().x, 22.0f, 0.01f);
    }
}

TEST(KitController, SlidesAlongAWallMetAtFortyFiveDegrees)
{
    ControllerScene s;
    s.Ground();
    // A wall through (1, 0, 0) whose face turns 45 degrees from the walking direction.
    s.Block(Vector3f(0.1f, 2.0f, 10.0f), Vector3f(1.5f, 2.0f, 0.0f), AboutAxis(Vector3f(0, 1, 0), 45.0f),
            "wall");
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    ASSERT_NE(controller, nullptr);
    const uint32_t flags = Walk(*controller, 40);
    const Vector3f at = controller->GetPosition();
    EXPECT_NE(flags & kControllerSides, 0u);
    // It keeps going along the wall's face, at cos 45 of the walking speed, and stays in front of it.
    EXPECT_GT(at.z, 1.0f);
    // The face's normal is (-1, 0, 1) / sqrt 2 through (1.5 - 0.1 / sqrt 2, 0, 0.1 / sqrt 2).
    const float h = 0.70710678f;
    const float gap = (at.x - (1.5f - 0.1f * h)) * -h + (at.z - 0.1f * h) * h;
    EXPECT_NEAR(gap, kRadius + kSkin, 0.01f);
    EXPECT_NEAR(at.y, kStandingY, 0.01f);
}

TEST(KitController, FlagsTellWhereTheCapsuleWasTouched)
{
    ControllerScene s;
    s.Ground();
    s.Static(KitScene::Box(Vector3f(5.0f, 0.5f, 5.0f)),
             Vector3f(0.0f, kStandingY + 1.0f + 0.6f, 0.0f)); // ceiling
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -0.1f, 0.0f), ~0u, 0.0f), kControllerBelow);
    EXPECT_NEAR(controller->GetPosition().y, kStandingY, 0.01f);
    EXPECT_EQ(controller->Move(Vector3f(0.0f, 0.5f, 0.0f), ~0u, 0.0f), kControllerAbove);
    EXPECT_LT(controller->GetPosition().y, kStandingY + 0.1f + 0.01f);
    EXPECT_EQ(controller->Move(Vector3f(0.0f, 0.0f, 0.0f), ~0u, 0.0f), 0u);
    // Below the minimum distance nothing moves.
    const Vector3f before = controller->GetPosition();
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -0.05f, 0.0f), ~0u, 0.1f), 0u);
    ExpectNear(controller->GetPosition(), before, 1e-6f);
    // Refused: not finite.
    EXPECT_EQ(controller->Move(Vector3f(NAN, 0.0f, 0.0f), ~0u, 0.0f), 0u);
    ExpectNear(controller->GetPosition(), before, 1e-6f);
}

// A controller walking into a body stops at it like at a wall and pushes nothing: the body, resting on
// the ground, keeps its place while the world steps.
TEST(KitController, WalkingIntoABodyPushesNothing)
{
    ControllerScene s;
    s.Ground();
    Actor* crate =
        s.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "crate")}, Vector3f(1.5f, 0.5f, 0.0f), 1.0f);
    ASSERT_NE(crate, nullptr);
    s.Step(30);
    const Vector3f resting = crate->GetGlobalPose().position;
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    ASSERT_NE(controller, nullptr);
    uint32_t flags = 0;
    for (int i = 0; i < 30; ++i)
    {
        flags |= controller->Move(Vector3f(0.1f, -0.05f, 0.0f), ~0u, 0.0f);
        s.Step();
    }
    EXPECT_NE(flags & kControllerSides, 0u);
    EXPECT_NEAR(controller->GetPosition().x, 1.0f - kRadius - kSkin, 0.02f);
    ExpectNear(crate->GetGlobalPose().position, resting, 0.01f);
}

TEST(KitController, GroupsOutsideTheMaskAreWalkedThrough)
{
    ControllerScene s;
    s.Ground();
    s.Block(Vector3f(0.1f, 2.0f, 5.0f), Vector3f(1.0f, 2.0f, 0.0f), Quaternionf(0, 0, 0, 1), "wall", 5);
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    ASSERT_NE(controller, nullptr);
    for (int i = 0; i < 30; ++i)
        controller->Move(Vector3f(0.1f, -0.05f, 0.0f), ~(1u << 5), 0.0f);
    EXPECT_GT(controller->GetPosition().x, 2.5f);
}

TEST(KitController, ReportsEachShapeOncePerPass)
{
    ControllerScene s;
    s.Ground("floor");
    s.Block(Vector3f(0.1f, 2.0f, 5.0f), Vector3f(0.5f, 2.0f, 0.0f), Quaternionf(0, 0, 0, 1), "wall");
    HitLog log;
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f), &log);
    ASSERT_NE(controller, nullptr);
    // Pressed into the wall and the floor: the side pass slides along the wall several times.
    controller->Move(Vector3f(0.3f, -0.1f, 0.05f), ~0u, 0.0f);
    log.hits.clear();
    controller->Move(Vector3f(0.3f, -0.1f, 0.05f), ~0u, 0.0f);
    std::vector<std::string> names;
    for (const ControllerHit& hit : log.hits)
    {
        names.push_back(NameOf(*hit.shape));
        EXPECT_EQ(hit.controller, controller);
        EXPECT_GT(hit.length, 0.0f);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"wall", "floor"}));
}

TEST(KitController, RefusesNegativeSkinWidthOrStepOffset)
{
    ControllerScene s;
    ControllerDescription d;
    d.skinWidth = -0.1f;
    EXPECT_EQ(s.manager->CreateController(s.scene(), d), nullptr);
    d.skinWidth = 0.1f;
    d.stepOffset = -1.0f;
    EXPECT_EQ(s.manager->CreateController(s.scene(), d), nullptr);
    EXPECT_EQ(s.manager->GetControllerCount(), 0u);
    EXPECT_EQ(s.scene().GetActorCount(), 0u);
}

TEST(KitController, BodiesRestOnTheCapsuleUnlessCollisionIsOff)
{
    for (bool collide : {true, false})
    {
        ControllerScene s;
        s.Ground();
        Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetActor().GetUserData(), nullptr);
        controller->SetCollision(collide);
        Actor* box = s.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 3.0f, 0.0f));
        s.Step(100);
        const float top = kStandingY + 0.5f * kCylinder + kRadius;
        if (collide)
            EXPECT_NEAR(box->GetGlobalPose().position.y, top + 0.2f, 0.05f);
        else
            EXPECT_NEAR(box->GetGlobalPose().position.y, 0.2f, 0.05f);
    }
}

TEST(KitController, AStaticTriggerSeesTheCapsuleComeAndGo)
{
    ControllerScene s;
    s.Ground();
    ShapeDescription zone = KitScene::Box(Vector3f(0.5f, 1.0f, 0.5f), "zone");
    zone.flags = kShapeTrigger;
    s.Static(zone, Vector3f(2.0f, 1.0f, 0.0f));
    Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
    {
        controller->Move(Vector3f(0.1f, -0.05f, 0.0f), ~0u, 0.0f);
        s.Step();
        for (const std::string& line : s.recorder.Take())
            if (line.rfind("stay", 0) != 0)
                lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"enter zone ?", "leave zone ?"}));
}

// Triggers on bodies see the capsule too: one on a kinematic body and one on a weightless dynamic body.
TEST(KitController, TriggersOnBodiesSeeTheCapsuleComeAndGo)
{
    for (uint32_t flags : {uint32_t(kBodyKinematic), uint32_t(kBodyDisableGravity)})
    {
        ControllerScene s;
        s.Ground();
        ShapeDescription zone = KitScene::Box(Vector3f(0.5f, 1.0f, 0.5f), "zone");
        zone.flags = kShapeTrigger;
        BodyDescription body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(0.1f, 0.1f, 0.1f); // a body of triggers alone has none of its own
        body.flags = flags;
        ActorDescription actor;
        actor.globalPose.position = Vector3f(2.0f, 1.05f, 0.0f); // clear of the ground, which it would see
        actor.body = &body;
        actor.shapes.push_back(zone);
        ASSERT_NE(s.scene().CreateActor(actor), nullptr) << flags;
        Controller* controller = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
        ASSERT_NE(controller, nullptr);
        std::vector<std::string> lines;
        for (int i = 0; i < 40; ++i)
        {
            controller->Move(Vector3f(0.1f, -0.05f, 0.0f), ~0u, 0.0f);
            s.Step();
            for (const std::string& line : s.recorder.Take())
                if (line.rfind("stay", 0) != 0)
                    lines.push_back(line);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"enter zone ?", "leave zone ?"})) << flags;
    }
}
} // namespace

namespace
{
// Two controllers walking over a step, up a ramp and along a wall while a box falls on one; the hash
// of every position and flag set after each move.
uint64_t WalkHash()
{
    ControllerScene s;
    s.Ground();
    s.Static(KitScene::Box(Vector3f(1.0f, 0.1f, 2.0f)), Vector3f(2.0f, 0.1f, 0.0f));
    s.Block(Vector3f(2.0f, 0.05f, 2.0f), Vector3f(5.0f, 0.5f, 0.0f), AboutAxis(Vector3f(0, 0, 1), 20.0f),
            "ramp");
    s.Block(Vector3f(0.1f, 2.0f, 10.0f), Vector3f(1.5f, 2.0f, 4.0f), AboutAxis(Vector3f(0, 1, 0), 30.0f),
            "wall");
    Controller* a = s.Make(Vector3f(0.0f, kStandingY, 0.0f));
    Controller* b = s.Make(Vector3f(0.0f, kStandingY, 4.0f));
    s.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.3f, 3.0f, 4.0f));
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint32_t bits)
    {
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    auto mixFloat = [&](float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        mix(bits);
    };
    for (int frame = 0; frame < 60; ++frame)
    {
        for (Controller* controller : {a, b})
        {
            mix(controller->Move(Vector3f(0.1f, -0.05f, 0.02f), ~0u, 0.0f));
            const Vector3f p = controller->GetPosition();
            mixFloat(p.x);
            mixFloat(p.y);
            mixFloat(p.z);
        }
        s.Step();
    }
    return hash;
}
} // namespace

TEST(KitController, AWalkIsDeterministic)
{
    const uint64_t first = WalkHash();
    EXPECT_EQ(WalkHash(), first);
#if defined(__x86_64__)
    // Moved when landings came to keep clear of the ground straight up (not along a slope's normal) and
    // the down pass began looking a little further for the ground under a move that does not rise.
    EXPECT_EQ(first, 17329126294288376789ull) << "golden hash";
#endif
}
