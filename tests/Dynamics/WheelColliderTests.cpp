// Wheel colliders in process: the values the kit wheel gets (scaled by the Y scale, the mass raised to
// its minimum, degrees to radians), a wheel without a rigid body, refusals, a body of wheels alone,
// and a car resting on its four wheels on a box floor.
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <string>

namespace
{
class WheelColliders : public PhysicsTest
{
protected:
    static WheelCollider& AddWheel(Quelt::GameObject& object)
    {
        return *static_cast<WheelCollider*>(AddComponent(object, ClassID(WheelCollider)));
    }
};

PhysicsKit::Wheel* KitWheelOf(const WheelCollider& wheel)
{
    return wheel.GetShape() ? wheel.GetShape()->GetWheel() : nullptr;
}

TEST_F(WheelColliders, TheKitWheelGetsScaledSizesTheMinimumMassAndRadians)
{
    Quelt::GameObject& car = MakeObject("Car", Vector3f(0, 5, 0));
    TransformOf(car).SetLocalScale(Vector3f(3, 2, 1));
    AddBody(car);
    WheelCollider& wheel = AddWheel(car);
    wheel.SetRadius(0.5f);
    wheel.SetSuspensionDistance(0.0f);
    wheel.SetMass(0.0f);
    wheel.SetSteerAngle(30.0f);
    wheel.SetMotorTorque(12.0f);
    ASSERT_NE(KitWheelOf(wheel), nullptr);
    const PhysicsKit::WheelDescription kit = KitWheelOf(wheel)->GetDescription();
    EXPECT_FLOAT_EQ(wheel.GetShape()->GetRadius(), 1.0f); // only the Y scale counts
    EXPECT_FLOAT_EQ(kit.suspensionTravel, 0.00001f);
    EXPECT_FLOAT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_NEAR(kit.inverseWheelMass, 100000.0f, 1.0f);
    EXPECT_NEAR(kit.steerAngle, 0.5236f, 1e-4f);
    EXPECT_NEAR(wheel.GetSteerAngle(), 30.0f, 1e-4f);
    EXPECT_EQ(wheel.GetMotorTorque(), 12.0f);
    // Scripts read back the unscaled values they set.
    EXPECT_EQ(wheel.GetRadius(), 0.5f);
    EXPECT_EQ(wheel.GetSuspensionDistance(), 0.0f);
}

TEST_F(WheelColliders, WithoutARigidbodyThereIsNoShapeAndTorqueIsDropped)
{
    Quelt::GameObject& loose = MakeObject("Loose", Vector3f(0, 5, 0));
    WheelCollider& wheel = AddWheel(loose);
    EXPECT_EQ(wheel.GetShape(), nullptr);
    wheel.SetMotorTorque(5.0f);
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_FALSE(wheel.IsGrounded());
    EXPECT_EQ(wheel.GetRpm(), 0.0f);
    WheelHit hit;
    hit.force = -7.0f;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(hit.force, -7.0f);
}

TEST_F(WheelColliders, ValuesAWheelCannotHoldAreRefusedAndChangeNothing)
{
    Quelt::GameObject& car = MakeObject("Car", Vector3f(0, 5, 0));
    AddBody(car);
    WheelCollider& wheel = AddWheel(car);
    const WheelFrictionCurve kept = wheel.GetForwardFriction();
    WheelFrictionCurve flat = kept;
    flat.asymptoteSlip = flat.extremumSlip;
    wheel.SetForwardFriction(flat);
    Quelt::JointSpring negative;
    negative.spring = -1.0f;
    wheel.SetSuspensionSpring(negative);
    wheel.SetBrakeTorque(-1.0f);
    wheel.SetRadius(NAN);
    wheel.SetCenter(Vector3f(INFINITY, 0, 0));
    EXPECT_FALSE(wheel.GetForwardFriction() != kept);
    EXPECT_EQ(wheel.GetSuspensionSpring().spring, 1.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel.GetRadius(), 1.0f);
    EXPECT_EQ(wheel.GetCenter(), Vector3f::zero);
    ASSERT_NE(KitWheelOf(wheel), nullptr);
    EXPECT_EQ(KitWheelOf(wheel)->GetDescription().longitudinal.asymptoteSlip, kept.asymptoteSlip);
}

TEST_F(WheelColliders, ACarRestsOnItsWheelsAndABodyOfWheelsAloneKeepsItsMass)
{
    Quelt::GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    AddBox(floor, Vector3f(40, 1, 40));
    Quelt::GameObject& car = MakeObject("Car", Vector3f(0, 1.0f, 0));
    AddBox(car, Vector3f(2, 0.5f, 4));
    Rigidbody& body = AddBody(car);
    body.SetMass(100.0f);
    WheelCollider* wheels[4];
    for (int i = 0; i < 4; ++i)
    {
        // One wheel per game object: on children of the body's object.
        Quelt::GameObject& hub =
            MakeObject("Hub" + std::to_string(i), Vector3f(i < 2 ? -0.9f : 0.9f, 1.0f, i % 2 ? 1.5f : -1.5f));
        TransformOf(hub).SetParent(&TransformOf(car));
        WheelCollider& wheel = AddWheel(hub);
        wheel.SetCenter(Vector3f(0.0f, -0.25f, 0.0f));
        wheel.SetRadius(0.3f);
        wheel.SetSuspensionDistance(0.3f);
        Quelt::JointSpring spring;
        spring.spring = 8000.0f;
        spring.damper = 800.0f;
        spring.targetPosition = 0.5f;
        wheel.SetSuspensionSpring(spring);
        wheel.SetMass(10.0f);
        wheels[i] = &wheel;
    }
    StepPhysics(150);
    for (WheelCollider* wheel : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, 245.25f, 0.05f * 245.25f);
        EXPECT_EQ(hit.collider, floor.QueryComponent<BoxCollider>());
        EXPECT_TRUE(wheel->IsGrounded());
    }
    EXPECT_GT(TransformOf(car).GetPosition().y, 0.5f);

    Quelt::GameObject& cart = MakeObject("Cart", Vector3f(10, 5, 0));
    Rigidbody& cartBody = AddBody(cart);
    cartBody.SetMass(7.0f);
    AddWheel(cart);
    ASSERT_NE(cartBody.GetActor(), nullptr);
    EXPECT_FLOAT_EQ(cartBody.GetActor()->GetMass(), 7.0f);
}
} // namespace
