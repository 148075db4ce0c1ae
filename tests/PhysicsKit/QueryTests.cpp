// Scene queries: rays with huge lengths, masks, ray-only trigger skipping, sweeps (also of a compound
// body that must not hit itself) and overlap tests.
#include <algorithm>
#include <cfloat>
#include <limits>
#include <string>
#include <utility>

#include "KitTestScene.h"

namespace PhysicsKitTest
{
namespace
{
// Every group bit set: a mask has one bit for each shape group, and a shape is seen when the bit
// of its group is set.
constexpr uint32_t kAll = 0xFFFFFFFFu;
const float kInfinity = std::numeric_limits<float>::infinity();

TEST(KitQueries, RaysOfUnlimitedLengthHitFarShapesWithExactDistances)
{
    KitScene kit;
    kit.Static(KitScene::Box(Vector3f(1.0f, 1.0f, 1.0f), "far"), Vector3f(10000.0f, 0.0f, 0.0f));
    // With these lengths an end point worked out as origin plus direction times length overflows
    // or loses all precision. The distance must still come out as 10000 - 1 = 9999, the near face
    // of the box.
    for (float length : {kInfinity, FLT_MAX, 1e30f})
    {
        SCOPED_TRACE(length);
        QueryHit hit;
        // The direction has length 2 on purpose: the distance is in metres along the ray and not
        // in multiples of the direction, or it would be 4999.5.
        ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(), Vector3f(2.0f, 0.0f, 0.0f), length, kAll, hit));
        EXPECT_NEAR(hit.distance, 9999.0f, 0.01f);
        ExpectNear(hit.point, Vector3f(9999.0f, 0.0f, 0.0f), 0.01f);
        ExpectNear(hit.normal, Vector3f(-1.0f, 0.0f, 0.0f), 1e-3f);
        EXPECT_EQ(NameOf(*hit.shape), "far");
        EXPECT_TRUE(kit.scene().RaycastAny(Vector3f(), Vector3f(1.0f, 0.0f, 0.0f), length, kAll));
        // The shape's own ray test takes no mask, and must agree with the scene's answer.
        EXPECT_TRUE(hit.shape->Raycast(Vector3f(), Vector3f(1.0f, 0.0f, 0.0f), length, hit));
        EXPECT_NEAR(hit.distance, 9999.0f, 0.01f);
    }
    QueryHit untouched;
    // A value no query returns, so a write to the hit on a miss would show.
    untouched.distance = -7.0f;
    // A direction of zero length counts as a miss, as does the next ray, which ends at 5000 m,
    // short of the box.
    EXPECT_FALSE(kit.scene().RaycastClosest(Vector3f(), Vector3f(), 10.0f, kAll, untouched));
    EXPECT_FALSE(
        kit.scene().RaycastClosest(Vector3f(), Vector3f(1.0f, 0.0f, 0.0f), 5000.0f, kAll, untouched));
    EXPECT_EQ(untouched.distance, -7.0f) << "a miss leaves the hit alone";
}

TEST(KitQueries, MasksSelectGroupsAndOnlyRaysSkipRaycastDisabledShapes)
{
    KitScene kit;
    ShapeDescription near = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "near");
    // Group 2 answers to the mask bit 1 << 2.
    near.group = 2;
    ShapeDescription ghost = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "ghost");
    // This shape is the first in the ray's path, so any ray that failed to skip it would report it
    // instead of "near".
    ghost.flags = kShapeTrigger | kShapeDisableRaycasting;
    kit.Static(ghost, Vector3f(2.0f, 0.0f, 0.0f));
    kit.Static(near, Vector3f(4.0f, 0.0f, 0.0f));
    kit.Static(KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "back"), Vector3f(6.0f, 0.0f, 0.0f));

    struct Case
    {
        uint32_t mask;
        const char* closest;
    };
    // Taking bit 2 out of the mask lets the ray pass through "near" and reach "back" behind it,
    // while bit 7 belongs to no shape here and finds nothing.
    const Case cases[] = {{kAll, "near"}, {~(1u << 2), "back"}, {1u << 2, "near"}, {1u << 7, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        QueryHit hit;
        const bool found =
            kit.scene().RaycastClosest(Vector3f(), Vector3f(1.0f, 0.0f, 0.0f), 100.0f, c.mask, hit);
        // Must stop the test on a mismatch, because the name below is read through hit.shape,
        // which only a found hit fills in.
        ASSERT_EQ(found, c.closest != nullptr);
        if (found)
        {
            EXPECT_EQ(NameOf(*hit.shape), c.closest);
        }
    }

    std::vector<QueryHit> hits;
    kit.scene().RaycastAll(Vector3f(), Vector3f(1.0f, 0.0f, 0.0f), kInfinity, kAll, hits);
    std::vector<std::string> names;
    for (const QueryHit& hit : hits)
        names.push_back(NameOf(*hit.shape));
    // Sorted so that the comparison doesn't depend on the order in which hits are returned.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"back", "near"}));

    // Sweeps and overlaps see the trigger that rays skip.
    QueryHit sweep;
    // Both ends of the capsule are the same point, which makes it a sphere of radius 0.25. The
    // ghost's near face is at x = 1.5, so it touches after 1.5 - 0.25 = 1.25 m.
    ASSERT_EQ(kit.scene().SweepCapsule(Capsule{Vector3f(), Vector3f(), 0.25f}, Vector3f(10.0f, 0.0f, 0.0f),
                                       kSweepStatic | kSweepDynamic, kAll, &sweep, 1),
              1u);
    EXPECT_EQ(NameOf(*sweep.shape), "ghost");
    EXPECT_NEAR(sweep.distance, 1.25f, 0.01f);
    EXPECT_TRUE(kit.scene().CheckSphere(Sphere{Vector3f(2.0f, 0.0f, 0.0f), 0.1f}, kAll));
    // The same sphere with only group 2 in the mask: the ghost is left out and "near" begins at x
    // = 3.5, out of reach.
    EXPECT_FALSE(kit.scene().CheckSphere(Sphere{Vector3f(2.0f, 0.0f, 0.0f), 0.1f}, 1u << 2));
}

TEST(KitQueries, CapsuleSweepsReportEveryHitOrTheClosestAndHonourKinds)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    kit.Static(KitScene::Box(Vector3f(0.5f, 5.0f, 0.5f), "wall"), Vector3f(5.0f, 0.0f, 0.0f));
    kit.Dynamic({KitScene::Ball(0.5f, "ball")}, Vector3f(3.0f, 0.0f, 0.0f));
    const Capsule capsule{Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0.5f};
    QueryHit hits[kMaxSweepHits];

    // With one slot and no kSweepAllHits, the closest hit is returned. The ball's surface is at x
    // = 2.5 and the capsule's radius is 0.5, so it travels 2 m. The fraction is that distance over
    // the whole motion, 2 / 1e6 = 2e-6.
    ASSERT_EQ(kit.scene().SweepCapsule(capsule, Vector3f(1e6f, 0.0f, 0.0f), kSweepStatic | kSweepDynamic,
                                       kAll, hits, 1),
              1u);
    EXPECT_EQ(NameOf(*hits[0].shape), "ball");
    EXPECT_NEAR(hits[0].distance, 2.0f, 0.01f);
    EXPECT_NEAR(hits[0].fraction, 2e-6f, 1e-7f);

    // The returned count says how many entries were filled; those past it may still hold hits of
    // the sweep before.
    const size_t all =
        kit.scene().SweepCapsule(capsule, Vector3f(20.0f, 0.0f, 0.0f),
                                 kSweepStatic | kSweepDynamic | kSweepAllHits, kAll, hits, kMaxSweepHits);
    std::vector<std::string> names;
    for (size_t i = 0; i < all; ++i)
        names.push_back(NameOf(*hits[i].shape));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"ball", "wall"}));

    // Without kSweepDynamic the ball in front is passed over and the wall is hit at 4.5 - 0.5 = 4
    // m.
    ASSERT_EQ(kit.scene().SweepCapsule(capsule, Vector3f(20.0f, 0.0f, 0.0f), kSweepStatic, kAll, hits, 1),
              1u);
    EXPECT_EQ(NameOf(*hits[0].shape), "wall");
    EXPECT_NEAR(hits[0].distance, 4.0f, 0.01f);
    // A sweep with no motion reports nothing.
    EXPECT_EQ(kit.scene().SweepCapsule(capsule, Vector3f(), kSweepStatic, kAll, hits, 1), 0u);
}

TEST(KitQueries, ABodySweepNeverHitsItselfAndFindsWhatIsBelow)
{
    KitScene kit;
    kit.Ground("ground");
    ShapeDescription left = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "left");
    left.localPose.position = Vector3f(-1.0f, 0.0f, 0.0f);
    ShapeDescription right = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "right");
    right.localPose.position = Vector3f(1.0f, -1.0f, 0.0f);
    // The underside of the left box is at 5 - 0.5 = 4.5 and that of the right box, set 1 m lower,
    // at 3.5. The lower one decides how far the body can go.
    Actor* body = kit.Dynamic({left, right}, Vector3f(0.0f, 5.0f, 0.0f));
    QueryHit hits[kMaxSweepHits];
    ASSERT_EQ(body->LinearSweep(Vector3f(0.0f, -100.0f, 0.0f), kSweepStatic | kSweepDynamic, kAll, hits, 1),
              1u);
    EXPECT_EQ(NameOf(*hits[0].shape), "ground");
    // The lower (right) box is 3.5 above the ground.
    EXPECT_NEAR(hits[0].distance, 3.5f, 0.02f);
    // The swept body is the only dynamic actor in the scene, so a hit here could only be one of
    // its own shapes.
    EXPECT_EQ(body->LinearSweep(Vector3f(0.0f, -100.0f, 0.0f), kSweepDynamic, kAll, hits, 1), 0u);
    // With all hits asked for, the ground appears once for each box that meets it and is not
    // merged into one entry.
    const size_t all = body->LinearSweep(Vector3f(0.0f, -100.0f, 0.0f), kSweepStatic | kSweepAllHits, kAll,
                                         hits, kMaxSweepHits);
    EXPECT_EQ(all, 2u) << "each of the two boxes hits the ground";
}

TEST(KitQueries, OverlapSphereListsEachOverlappingShapeOnce)
{
    KitScene kit;
    ShapeDescription a = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "a");
    ShapeDescription b = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "b");
    b.localPose.position = Vector3f(1.0f, 0.0f, 0.0f);
    b.group = 4;
    kit.Dynamic({a, b}, Vector3f(), 1.0f);
    kit.Static(KitScene::Ball(0.5f, "far"), Vector3f(10.0f, 0.0f, 0.0f));
    std::vector<Shape*> shapes;
    // Box a ends and box b begins at x = 0.5, where the sphere is centred, so it reaches into both
    // shapes of the one actor. Each must be listed, and once only.
    kit.scene().OverlapSphere(Sphere{Vector3f(0.5f, 0.0f, 0.0f), 0.75f}, kAll, shapes);
    std::vector<std::string> names;
    for (Shape* shape : shapes)
        names.push_back(NameOf(*shape));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"a", "b"}));
    // The vector still holds the two shapes of the first call, so a size of 1 also shows that the
    // call replaces the contents and doesn't append.
    kit.scene().OverlapSphere(Sphere{Vector3f(0.5f, 0.0f, 0.0f), 0.75f}, ~(1u << 4), shapes);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(NameOf(*shapes[0]), "a");
    // The ball's nearest point is at x = 9.5. This capsule reaches 9.6 + 0.1 = 9.7 and overlaps
    // it; the next one ends at 9.3 + 0.1 = 9.4 and falls short.
    EXPECT_TRUE(kit.scene().CheckCapsule(
        Capsule{Vector3f(8.0f, 0.0f, 0.0f), Vector3f(9.6f, 0.0f, 0.0f), 0.1f}, kAll));
    EXPECT_FALSE(kit.scene().CheckCapsule(
        Capsule{Vector3f(8.0f, 0.0f, 0.0f), Vector3f(9.3f, 0.0f, 0.0f), 0.1f}, kAll));
}

// Compounds an actor stops using are kept for the next actor that needs one: what a ray meets is only
// the new actor's shapes, where they are now, through moves between its centre and off it.
TEST(KitQueries, AReusedCompoundHoldsOnlyTheNewActorsShapesWhereTheyAre)
{
    KitScene kit;
    ShapeDescription left = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "left");
    ShapeDescription right = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "right");
    left.localPose.position = Vector3f(-3.0f, 0.0f, 0.0f);
    right.localPose.position = Vector3f(3.0f, 0.0f, 0.0f);
    // Made and released at once, so that its compound is free before the next actor with two
    // shapes is created.
    kit.scene().ReleaseActor(*kit.Dynamic({left, right}, Vector3f(), 1.0f, "wide"));

    ShapeDescription top = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "top");
    ShapeDescription side = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "side");
    top.localPose.position = Vector3f(0.0f, 2.0f, 0.0f);
    side.localPose.position = Vector3f(1.5f, 0.0f, 0.0f);
    Actor* pair = kit.Dynamic({top, side}, Vector3f(), 1.0f, "pair");
    ASSERT_NE(pair, nullptr);
    // Shapes keep the order of the description, so index 0 is "top".
    Shape* moving = pair->GetShape(0);
    // A ray straight down from y = 10 at x: the name of what it meets first and how far.
    auto down = [&](float x)
    {
        QueryHit hit;
        if (!kit.scene().RaycastClosest(Vector3f(x, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 20.0f, kAll,
                                        hit))
            return std::pair<std::string, float>("none", 0.0f);
        return std::pair<std::string, float>(NameOf(*hit.shape), hit.distance);
    };
    struct Case
    {
        float topX, topY; // the moving shape's local position
        float rayX;
        const char* name;
        float distance;
    };
    // Distances are 10 less the top face of the box: with the shape at y = 2 that is 10 - 2.5 =
    // 7.5, at y = 1 it is 8.5 and at y = 0 it is 9.5. The rays at -3 and 3 look where the released
    // actor's boxes were.
    const Case cases[] = {
        {0.0f, 2.0f, -3.0f, "none", 0.0f}, // the released actor's shapes are gone
        {0.0f, 2.0f, 3.0f, "none", 0.0f},  {0.0f, 2.0f, 0.0f, "top", 7.5f},
        {0.0f, 2.0f, 1.5f, "side", 9.5f},  {0.0f, 0.0f, 0.0f, "top", 9.5f}, // back on the centre
        {-2.0f, 1.0f, -2.0f, "top", 8.5f},                                  // off it again
        {-2.0f, 1.0f, 0.0f, "none", 0.0f}, {-2.0f, 1.0f, 1.5f, "side", 9.5f},
    };
    // All rows use the same actor, so their order is part of the test: the shape goes from off the
    // centre to the centre and away again. No step is run in between, so a new local pose must be
    // seen by rays at once.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "top at " << c.topX << "," << c.topY << ", ray at " << c.rayX);
        Pose pose;
        pose.position = Vector3f(c.topX, c.topY, 0.0f);
        ASSERT_TRUE(moving->SetLocalPose(pose));
        const auto [name, distance] = down(c.rayX);
        EXPECT_EQ(name, c.name);
        EXPECT_NEAR(distance, c.distance, 1e-3f);
    }
}

} // namespace
} // namespace PhysicsKitTest
