// Scene queries through the physics manager: masks, triggers, infinite lengths and the shared lists.
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Transform/Transform.h"

#include <limits>

namespace
{
class Queries : public PhysicsTest
{
};

const float kInfinity = std::numeric_limits<float>::infinity();
const Ray kDown(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
} // namespace

TEST_F(Queries, RaysHonourLayerMasksAndOnlyRaysHonourTheTriggerSetting)
{
    Quelt::GameObject& floor = MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider& floorBox = AddBox(floor, Vector3f(10.0f, 1.0f, 10.0f));
    floor.SetLayer(4);
    Quelt::GameObject& zone = MakeObject("Zone", Vector3f(0.0f, 3.0f, 0.0f));
    BoxCollider& zoneBox = AddBox(zone, Vector3f(2.0f, 1.0f, 2.0f));
    zoneBox.SetIsTrigger(true);

    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(kDown, kInfinity, hit, -1));
    EXPECT_EQ(hit.collider, &zoneBox) << "rays hit triggers by default";
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
    ASSERT_TRUE(Physics().Raycast(kDown, kInfinity, hit, 1 << 4));
    EXPECT_EQ(hit.collider, &floorBox);
    EXPECT_FALSE(Physics().RaycastTest(kDown, kInfinity, 1 << 5));
    EXPECT_EQ(Physics().RaycastAll(kDown, kInfinity, -1).size(), 2u);

    // Triggers made while rays pass through them: rays miss them, overlaps still see them.
    Physics().SetRaycastsHitTriggers(false);
    zoneBox.SetIsTrigger(false);
    zoneBox.SetIsTrigger(true);
    ASSERT_TRUE(Physics().Raycast(kDown, kInfinity, hit, -1));
    EXPECT_EQ(hit.collider, &floorBox);
    EXPECT_TRUE(Physics().SphereTest(Vector3f(0.0f, 3.0f, 0.0f), 0.2f, 1 << 0));
    const std::vector<Collider*>& inside = Physics().OverlapSphere(Vector3f(0.0f, 3.0f, 0.0f), 0.2f, -1);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], &zoneBox);
    Physics().SetRaycastsHitTriggers(true);
}

TEST_F(Queries, AnInfiniteRayReachesFarCollidersAndAnInfiniteSweepMeasuresItsHit)
{
    Quelt::GameObject& far = MakeObject("Far", Vector3f(10000.0f, 0.0f, 0.0f));
    AddBox(far, Vector3f(1.0f, 1.0f, 1.0f));
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(Ray(Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)), kInfinity, hit, -1));
    EXPECT_NEAR(hit.distance, 9999.5f, 0.01f);

    ASSERT_TRUE(Physics().CapsuleCast(Vector3f(9990.0f, 0.0f, 0.0f), Vector3f(9990.0f, 0.0f, 0.0f), 0.5f,
                                      Vector3f(1.0f, 0.0f, 0.0f), kInfinity, hit, -1));
    EXPECT_NEAR(hit.distance, 9.0f, 0.01f);
    EXPECT_FALSE(Physics().CapsuleCast(Vector3f(9990.0f, 0.0f, 0.0f), Vector3f(9990.0f, 0.0f, 0.0f), 0.5f,
                                       Vector3f(1.0f, 0.0f, 0.0f), 5.0f, hit, -1));
}

TEST_F(Queries, ABodysSweepNeverHitsItselfAndFindsWhatIsInItsWay)
{
    Quelt::GameObject& wall = MakeObject("Wall", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider& wallBox = AddBox(wall, Vector3f(1.0f, 4.0f, 4.0f));
    Quelt::GameObject& mover = MakeObject("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(mover, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(mover);

    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(1.0f, 0.0f, 0.0f), kInfinity, hit));
    EXPECT_EQ(hit.collider, &wallBox);
    EXPECT_NEAR(hit.distance, 4.0f, 0.05f);
    EXPECT_FALSE(body.SweepTest(Vector3f(-1.0f, 0.0f, 0.0f), 100.0f, hit));
    EXPECT_EQ(body.SweepTestAll(Vector3f(1.0f, 0.0f, 0.0f), 100.0f).size(), 1u);
}
