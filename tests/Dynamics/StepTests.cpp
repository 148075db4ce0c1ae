// The fixed step through the physics manager: bodies fall, land and sleep, child colliders join their
// parent's body, kinematic bodies follow their transforms and push, forces act by mode, and two fresh
// builds of one scene give identical poses.
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
class Step : public PhysicsTest
{
};

Quelt::GameObject& MakeGround()
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    return ground;
}
} // namespace

TEST_F(Step, AUnitBoxDroppedOnAStaticBoxRestsOnItsTopThenSleeps)
{
    MakeGround();
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 3.0f, 0.0f));
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(box);

    StepPhysics(10);
    EXPECT_LT(TransformOf(box).GetPosition().y, 3.0f) << "the write-back moves the transform";
    StepPhysics(290);
    // The ground's top is at 0.5, the box's half height 0.5.
    EXPECT_NEAR(TransformOf(box).GetPosition().y, 1.0f, 0.01f);
    EXPECT_TRUE(body.IsSleeping());
}

TEST_F(Step, AChildColliderJoinsItsParentsBodyAndMovesWithIt)
{
    Quelt::GameObject& parent = MakeObject("Parent", Vector3f(0.0f, 5.0f, 0.0f));
    AddBox(parent, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(parent);
    Quelt::GameObject& child = MakeObject("Child", Vector3f(2.0f, 5.0f, 0.0f));
    TransformOf(child).SetParent(&TransformOf(parent));
    BoxCollider& childBox = AddBox(child, Vector3f(1.0f, 1.0f, 1.0f));

    EXPECT_EQ(childBox.GetRigidbody(), &body);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 2u);
    // Two equal boxes: the centre of mass lies half-way between them.
    EXPECT_NEAR(body.GetWorldCenterOfMass().x, 1.0f, 1e-4f);

    StepPhysics(10);
    const Vector3f parentAt = TransformOf(parent).GetPosition();
    EXPECT_LT(parentAt.y, 5.0f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, parentAt.y, 1e-3f);
}

TEST_F(Step, AColliderWithoutABodyIsStaticAndJoinsABodyWhenItIsMadeAgain)
{
    Quelt::GameObject& object = MakeObject("Object", Vector3f(0.0f, 2.0f, 0.0f));
    BoxCollider& box = AddBox(object, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_FALSE(box.GetShape()->GetActor().IsDynamic());

    Rigidbody& body = AddBody(object);
    box.ReCreate();
    EXPECT_EQ(box.GetRigidbody(), &body);
}

TEST_F(Step, AKinematicBodyFollowsItsTransformAndPushesADynamicOne)
{
    MakeGround();
    Quelt::GameObject& crate = MakeObject("Crate", Vector3f(0.0f, 1.0f, 0.0f));
    AddBox(crate, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(crate);
    Quelt::GameObject& pusher = MakeObject("Pusher", Vector3f(-3.0f, 1.0f, 0.0f));
    AddBox(pusher, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& pusherBody = AddBody(pusher);
    pusherBody.SetIsKinematic(true);

    StepPhysics(20);
    for (int i = 0; i < 60; ++i)
    {
        TransformOf(pusher).SetPosition(Vector3f(-3.0f + 0.05f * static_cast<float>(i + 1), 1.0f, 0.0f));
        StepPhysics();
    }
    // The pusher's actor is where its transform is, and the transform was not written back.
    EXPECT_NEAR(pusherBody.GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(TransformOf(pusher).GetPosition().x, 0.0f, 1e-4f);
    EXPECT_GT(TransformOf(crate).GetPosition().x, 0.5f) << "the crate was pushed out of the way";
}

TEST_F(Step, RelativeForcesActByModeAndMassOnlyWhereTheModeSaysSo)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    struct Case
    {
        PhysicsKit::ForceMode mode;
        float mass;
        Vector3f
            expected; // velocity after one step of (1, 0, 0) in the body's frame, turned 90 degrees about y
    };
    const float dt = 0.02f;
    const Case cases[] = {
        {PhysicsKit::kForceModeVelocityChange, 1.0f, Vector3f(0.0f, 0.0f, -1.0f)},
        {PhysicsKit::kForceModeVelocityChange, 10.0f, Vector3f(0.0f, 0.0f, -1.0f)},
        {PhysicsKit::kForceModeAcceleration, 10.0f, Vector3f(0.0f, 0.0f, -dt)},
        {PhysicsKit::kForceModeImpulse, 10.0f, Vector3f(0.0f, 0.0f, -0.1f)},
        {PhysicsKit::kForceModeForce, 2.0f, Vector3f(0.0f, 0.0f, -0.5f * dt)},
    };
    for (const Case& c : cases)
    {
        Quelt::GameObject& object = MakeObject("Pushed", Vector3f(0.0f, 10.0f, 0.0f));
        TransformOf(object).SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
        AddBox(object, Vector3f(1.0f, 1.0f, 1.0f));
        Rigidbody& body = AddBody(object);
        body.SetMass(c.mass);
        body.SetDrag(0.0f);
        body.AddRelativeForce(Vector3f(1.0f, 0.0f, 0.0f), c.mode);
        StepPhysics();
        const Vector3f v = body.GetVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << "mode " << c.mode << " mass " << c.mass;
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << "mode " << c.mode << " mass " << c.mass;
        TransformOf(object).GetGameObject().Deactivate();
    }
    Physics().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
}

TEST_F(Step, AVelocityChangeReadsBackAtOnceAndAKinematicBodyIgnoresForces)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Quelt::GameObject& object = MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(object, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(object);
    body.AddForce(Vector3f(0.0f, 3.0f, 0.0f), PhysicsKit::kForceModeVelocityChange);
    EXPECT_NEAR(body.GetVelocity().y, 3.0f, 1e-6f);

    body.SetVelocity(Vector3f::zero);
    body.SetIsKinematic(true);
    body.AddForce(Vector3f(0.0f, 3.0f, 0.0f), PhysicsKit::kForceModeVelocityChange);
    StepPhysics();
    EXPECT_EQ(body.GetVelocity().y, 0.0f);
    Physics().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
}

TEST_F(Step, ABodyOnAnInactiveGameObjectKeepsItsVelocityUntilReactivated)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Quelt::GameObject& object = MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(object, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(object);
    body.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    object.Deactivate();
    StepPhysics(5);
    EXPECT_EQ(TransformOf(object).GetPosition().x, 0.0f) << "an inactive body does not move";
    object.Activate();
    EXPECT_NEAR(body.GetVelocity().x, 1.0f, 1e-6f);
    StepPhysics(5);
    EXPECT_NEAR(TransformOf(object).GetPosition().x, 0.1f, 1e-4f);
    Physics().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
}

TEST_F(Step, TwoFreshBuildsOfOneSceneGiveIdenticalPosesAndEventOrder)
{
    struct Run
    {
        std::vector<Vector3f> poses;
        std::vector<std::string> events;
    };
    auto build = []
    {
        Run run;
        Quelt::GameObject& ground = MakeGround();
        ContactProbe& groundProbe = AddProbe(ground);
        std::vector<Quelt::GameObject*> boxes;
        for (int i = 0; i < 8; ++i)
        {
            Quelt::GameObject& box =
                MakeObject("Box" + std::to_string(i),
                           Vector3f(0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                                    0.2f * static_cast<float>(i % 2)));
            AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
            AddBody(box);
            boxes.push_back(&box);
        }
        StepPhysics(120);
        for (Quelt::GameObject* box : boxes)
            run.poses.push_back(TransformOf(*box).GetPosition());
        run.events = groundProbe.m_Seen;
        return run;
    };
    const Run first = build();
    TearDown();
    const Run second = build();
    ASSERT_EQ(first.poses.size(), second.poses.size());
    for (size_t i = 0; i < first.poses.size(); ++i)
    {
        EXPECT_EQ(first.poses[i].x, second.poses[i].x) << i;
        EXPECT_EQ(first.poses[i].y, second.poses[i].y) << i;
        EXPECT_EQ(first.poses[i].z, second.poses[i].z) << i;
    }
    EXPECT_FALSE(first.events.empty());
    EXPECT_EQ(first.events, second.events);
}

TEST_F(Step, ANestedBodyEndsTheStepWithItsOwnPoseAlthoughItsParentIsWrittenFirst)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Quelt::GameObject& parent = MakeObject("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(parent, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& parentBody = AddBody(parent);
    Quelt::GameObject& child = MakeObject("Child", Vector3f(0.0f, 3.0f, 0.0f));
    TransformOf(child).SetParent(&TransformOf(parent));
    Rigidbody& childBody = AddBody(child); // first, so that the child's box finds its own body
    AddBox(child, Vector3f(1.0f, 1.0f, 1.0f));
    parentBody.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    childBody.SetVelocity(Vector3f(0.0f, 0.0f, 1.0f));

    StepPhysics(10);
    EXPECT_NEAR(TransformOf(parent).GetPosition().x, 0.2f, 1e-4f);
    const Vector3f childAt = TransformOf(child).GetPosition();
    EXPECT_NEAR(childAt.x, childBody.GetPosition().x, 1e-5f);
    EXPECT_NEAR(childAt.z, 0.2f, 1e-4f);
    EXPECT_NEAR(childAt.x, 0.0f, 1e-4f) << "the parent's move does not drag the child's body along";
    Physics().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
}

// Continuous collision: a small body flying at 50 m/s (1 m a step) at a static wall 0.02 thick. With
// continuous detection its collider hands the kit a skeleton (12 faces for a box, 8 for a sphere, 16 for
// a capsule) made from its scaled sizes, and it stops at the wall; discrete, it passes through.
TEST_F(Step, AFastSmallBodyWithContinuousDetectionStopsAtAThinWall)
{
    struct Case
    {
        const char* name;
        int classID;
        float scale; // the object's; the collider's own sizes give 0.1 across at scale 1
        Rigidbody::CollisionDetection detection;
        uint32_t faces; // the skeleton's, 0: none
        bool stopped;
    };
    const Case cases[] = {
        {"box, discrete", ClassID(BoxCollider), 1.0f, Rigidbody::kDiscrete, 0, false},
        {"box, continuous", ClassID(BoxCollider), 1.0f, Rigidbody::kContinuous, 12, true},
        {"box scaled down, continuous dynamic", ClassID(BoxCollider), 0.1f, Rigidbody::kContinuousDynamic, 12,
         true},
        {"sphere, continuous", ClassID(SphereCollider), 1.0f, Rigidbody::kContinuous, 8, true},
        {"capsule, continuous", ClassID(CapsuleCollider), 1.0f, Rigidbody::kContinuous, 16, true},
    };
    // Files built for players before continuous collision leave it off (the build settings' version).
    PhysicsKit::SDK& sdk = *GetDynamicsSDK();
    const float was = sdk.GetParameter(PhysicsKit::kContinuousCollision);
    sdk.SetParameter(PhysicsKit::kContinuousCollision, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quelt::GameObject& wall = MakeObject("Wall", Vector3f(5.0f, 0.0f, 0.0f));
        AddBox(wall, Vector3f(0.02f, 4.0f, 4.0f));
        Quelt::GameObject& shot = MakeObject("Shot", Vector3f(0.3f, 0.0f, 0.0f)); // never on the wall
        TransformOf(shot).SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        Collider& collider = *static_cast<Collider*>(AddComponent(shot, c.classID));
        const float across = 0.1f / c.scale;
        if (c.classID == ClassID(BoxCollider))
            static_cast<BoxCollider&>(collider).SetSize(Vector3f(across, across, across));
        else if (c.classID == ClassID(SphereCollider))
            static_cast<SphereCollider&>(collider).SetRadius(0.5f * across);
        else
        {
            static_cast<CapsuleCollider&>(collider).SetRadius(0.5f * across);
            static_cast<CapsuleCollider&>(collider).SetHeight(2.0f * across);
        }
        Rigidbody& body = AddBody(shot);
        body.SetCollisionDetectionMode(c.detection);
        ASSERT_NE(collider.GetShape(), nullptr);
        const PhysicsKit::CCDSkeleton* skeleton = collider.GetShape()->GetCCDSkeleton();
        EXPECT_EQ(skeleton ? skeleton->GetTriangleCount() : 0u, c.faces);
        body.SetVelocity(Vector3f(50.0f, 0.0f, 0.0f));
        StepPhysics(10);
        const float x = TransformOf(shot).GetPosition().x;
        EXPECT_EQ(x < 5.0f, c.stopped) << x;
        if (c.stopped)
        {
            EXPECT_GT(x, 4.8f) << "it reached the wall";
        }
        DestroyObjectHighLevel(&shot);
        DestroyObjectHighLevel(&wall);
    }
    sdk.SetParameter(PhysicsKit::kContinuousCollision, was);
}
