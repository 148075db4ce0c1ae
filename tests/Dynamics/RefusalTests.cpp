// Values that would poison the simulation are refused with a log line and change nothing; the
// manager's settings read back as they were set.
#include "tests/Dynamics/DynamicsTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
class Refusals : public PhysicsTest
{
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(Refusals, NonFiniteAndOutOfRangeValuesChangeNothing)
{
    Quelt::GameObject& object = MakeObject("Body", Vector3f(1.0f, 2.0f, 3.0f));
    BoxCollider& box = AddBox(object, Vector3f(1.0f, 2.0f, 3.0f));
    Rigidbody& body = AddBody(object);
    body.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));

    struct Case
    {
        const char* what;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"mass 0", [&] { body.SetMass(0.0f); }},
        {"mass -1", [&] { body.SetMass(-1.0f); }},
        {"mass NaN", [&] { body.SetMass(kNaN); }},
        {"drag -1", [&] { body.SetDrag(-1.0f); }},
        {"angular drag inf", [&] { body.SetAngularDrag(kInf); }},
        {"velocity NaN", [&] { body.SetVelocity(Vector3f(kNaN, 0.0f, 0.0f)); }},
        {"position inf", [&] { body.SetPosition(Vector3f(0.0f, kInf, 0.0f)); }},
        {"force NaN",
         [&] { body.AddForce(Vector3f(kNaN, 0.0f, 0.0f), PhysicsKit::kForceModeVelocityChange); }},
        {"force mode 9", [&] { body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), PhysicsKit::ForceMode(9)); }},
        {"box size inf", [&] { box.SetSize(Vector3f(kInf, 1.0f, 1.0f)); }},
        {"gravity NaN", [&] { Physics().SetGravity(Vector3f(0.0f, kNaN, 0.0f)); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.apply();
        EXPECT_FALSE(log.Messages().empty()) << c.what << " was refused silently";
        EXPECT_EQ(body.GetMass(), 1.0f) << c.what;
        EXPECT_EQ(body.GetDrag(), 0.0f) << c.what;
        EXPECT_EQ(body.GetAngularDrag(), 0.05f) << c.what;
        EXPECT_EQ(body.GetVelocity(), Vector3f(1.0f, 0.0f, 0.0f)) << c.what;
        EXPECT_EQ(body.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)) << c.what;
        EXPECT_EQ(box.GetSize(), Vector3f(1.0f, 2.0f, 3.0f)) << c.what;
        EXPECT_EQ(Physics().GetGravity(), Vector3f(0.0f, -9.81f, 0.0f)) << c.what;
    }
}

TEST_F(Refusals, TheManagersSettingsReadBackAsTheyWereSetAndBadLayersAreRefused)
{
    PhysicsManager& physics = Physics();
    physics.SetSleepVelocity(-2.0f);
    EXPECT_FLOAT_EQ(physics.GetSleepVelocity(), 2.0f);
    physics.SetBounceThreshold(2.0f);
    EXPECT_FLOAT_EQ(physics.GetBounceThreshold(), 2.0f);
    physics.SetSolverIterationCount(0);
    EXPECT_EQ(physics.GetSolverIterationCount(), 1);
    physics.SetSolverIterationCount(500);
    EXPECT_EQ(physics.GetSolverIterationCount(), 100);
    physics.SetSolverIterationCount(6);
    physics.SetSleepVelocity(0.15f);

    const std::vector<UInt32> before = physics.GetLayerCollisionMatrix();
    {
        LogCapture log;
        physics.IgnoreCollision(3, 32, true);
        EXPECT_TRUE(log.Contains("layer numbers must be between 0 and 32"));
    }
    EXPECT_EQ(physics.GetLayerCollisionMatrix(), before);
    physics.IgnoreCollision(3, 5, true);
    EXPECT_EQ(physics.GetLayerCollisionMatrix()[3] & (1u << 5), 0u);
    EXPECT_EQ(physics.GetLayerCollisionMatrix()[5] & (1u << 3), 0u);
    EXPECT_TRUE(physics.GetIgnoreCollision(5, 3));
    physics.IgnoreCollision(3, 5, false);
    EXPECT_EQ(physics.GetLayerCollisionMatrix(), before);
}

TEST_F(Refusals, ScaledSizesDropSignsAndKeepTheirFloor)
{
    Quelt::GameObject& object = MakeObject("Scaled", Vector3f(0.0f, 0.0f, 0.0f));
    TransformOf(object).SetLocalScale(Vector3f(1.0f, -2.0f, 1.0f));
    BoxCollider& box = AddBox(object, Vector3f(2.0f, 4.0f, 6.0f));
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetShape()->GetHalfExtents(), Vector3f(1.0f, 4.0f, 3.0f));

    Quelt::GameObject& tall = MakeObject("Tall", Vector3f(5.0f, 0.0f, 0.0f));
    TransformOf(tall).SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
    CapsuleCollider& capsule = *static_cast<CapsuleCollider*>(AddComponent(tall, ClassID(CapsuleCollider)));
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2.0f);
    capsule.SetDirection(0);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->GetHeight(), 5.0f)
        << "the Y scale lengthens it whatever the direction";

    SphereCollider& sphere = *static_cast<SphereCollider*>(
        AddComponent(MakeObject("Dot", Vector3f::zero), ClassID(SphereCollider)));
    sphere.SetRadius(0.0f);
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(sphere.GetShape()->GetRadius(), 0.00001f);
}

TEST_F(Refusals, ADestroyedMaterialsShapesFallBackToTheDefaultMaterialAndItsIndexServesTheNext)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    material->SetDynamicFriction(0.0f);
    material->SetStaticFriction(0.0f);
    Quelt::GameObject& object = MakeObject("Slippery", Vector3f::zero);
    BoxCollider& box = AddBox(object, Vector3f::one);
    box.SetMaterial(PPtr<PhysicMaterial>(material));
    ASSERT_NE(box.GetShape(), nullptr);
    const uint16_t index = box.GetShape()->GetMaterial();
    EXPECT_GT(index, 2u) << "indices 1 and 2 are the scene's own";
    DestroySingleObject(material);
    EXPECT_EQ(box.GetShape()->GetMaterial(), 0u);
    PhysicsKit::MaterialDescription released;
    EXPECT_FALSE(GetDynamicsScene()->GetMaterial(index, released)) << "the kit material went with the asset";
    // The next material takes the freed index; the box does not take the new material with it.
    PhysicMaterial* next = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    next->Reset();
    next->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(next->GetMaterialIndex(), index);
    EXPECT_EQ(box.GetShape()->GetMaterial(), 0u);
    DestroySingleObject(next);
    // The shape still collides, now with material 0's values.
    Quelt::GameObject& dropped = MakeObject("Dropped", Vector3f(0.0f, 2.0f, 0.0f));
    AddBox(dropped, Vector3f::one);
    AddBody(dropped);
    StepPhysics(100);
    EXPECT_NEAR(TransformOf(dropped).GetPosition().y, 1.0f, 0.01f);
}
