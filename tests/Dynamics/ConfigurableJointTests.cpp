// Configurable joints in process: the world-space switch remakes the kit joint with the axes as world
// directions, settings change the live kit joint in place, and values the kit cannot take are refused;
// a joint loaded onto a game object without a Rigidbody makes no kit joint.
#include "tests/Dynamics/DynamicsTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
class ConfigurableJoints : public PhysicsTest
{
protected:
    // A body turned a quarter about Y (its X is world -Z) jointed to the world.
    Quelt::ConfigurableJoint& TurnedJoint()
    {
        Quelt::GameObject& object = MakeObject("Turned", Vector3f(0, 5, 0));
        TransformOf(object).SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
        AddBody(object);
        return *static_cast<Quelt::ConfigurableJoint*>(AddComponent(object, ClassID(ConfigurableJoint)));
    }
};

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(ConfigurableJoints, TheWorldSpaceSwitchTakesTheAxesAsWorldDirections)
{
    Quelt::ConfigurableJoint& joint = TurnedJoint();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    PhysicsKit::JointDescription d = KitJointSettings(joint);
    ASSERT_EQ(d.type, PhysicsKit::kJointD6);
    ASSERT_EQ(d.actors[1], nullptr); // frame 1 is a world frame
    ExpectNear(d.frames[1].axis, Vector3f(0, 0, -1), "local X, turned");
    ExpectNear(d.frames[1].normal, Vector3f(0, 1, 0), "local Y");
    joint.SetConfiguredInWorldSpace(true);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    d = KitJointSettings(joint);
    ExpectNear(d.frames[1].axis, Vector3f(1, 0, 0), "world X");
    ExpectNear(d.frames[1].normal, Vector3f(0, 1, 0), "world Y");
    // Actor 0's frame is the same direction in the body's own axes.
    ExpectNear(d.frames[0].axis, Vector3f(0, 0, 1), "world X in the turned body");
    // An axis set later is a world direction too.
    joint.SetAxis(Vector3f(0, 0, 1));
    d = KitJointSettings(joint);
    ExpectNear(d.frames[1].axis, Vector3f(0, 0, 1), "world Z");
}

TEST_F(ConfigurableJoints, SettingsReachTheLiveKitJoint)
{
    Quelt::ConfigurableJoint& joint = TurnedJoint();
    PhysicsKit::Joint* kit = joint.GetKitJoint();
    joint.SetXMotion(Quelt::ConfigurableJoint::kMotionLimited);
    joint.SetAngularXMotion(Quelt::ConfigurableJoint::kMotionLocked);
    joint.SetAngularZMotion(
        static_cast<Quelt::ConfigurableJoint::Motion>(7)); // out of range: the kit gets free
    Quelt::SoftJointLimit limit;
    limit.limit = 0.25f;
    limit.bounciness = 0.5f;
    limit.spring = 30.0f;
    limit.damper = 3.0f;
    joint.SetLinearLimit(limit);
    Quelt::SoftJointLimit twist;
    twist.limit = 45.0f;
    twist.spring = -2.0f; // below 0: a hard limit
    twist.damper = -1.0f;
    joint.SetHighAngularXLimit(twist);
    joint.SetProjectionMode(Quelt::ConfigurableJoint::kProjectionAnchorAndTurn);
    joint.SetProjectionDistance(0.05f);
    joint.SetProjectionAngle(10.0f);
    Quelt::JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 10.0f;
    drive.positionDamper = 2.0f;
    drive.maximumForce = 50.0f;
    joint.SetYDrive(drive);
    joint.SetRotationDriveMode(Quelt::ConfigurableJoint::kRotationDriveSlerp);
    joint.SetTargetPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(joint.GetKitJoint(), kit) << "changed in place";
    const PhysicsKit::JointDescription d = KitJointSettings(joint);
    EXPECT_EQ(d.linearMotion[0], PhysicsKit::kD6Limited);
    EXPECT_EQ(d.twistMotion, PhysicsKit::kD6Locked);
    EXPECT_EQ(d.swing2Motion, PhysicsKit::kD6Free);
    EXPECT_EQ(static_cast<int>(joint.GetAngularZMotion()), 7) << "stored as given";
    EXPECT_FLOAT_EQ(d.linearLimit.value, 0.25f);
    EXPECT_FLOAT_EQ(d.linearLimit.restitution, 0.5f);
    EXPECT_FLOAT_EQ(d.linearLimit.spring, 30.0f) << "soft";
    EXPECT_FLOAT_EQ(d.linearLimit.damping, 3.0f);
    EXPECT_NEAR(d.high.value, 0.7853982f, 1e-6f);
    EXPECT_EQ(d.high.spring, 0.0f) << "hard";
    EXPECT_EQ(d.high.damping, 0.0f);
    EXPECT_EQ(d.projectionMode, PhysicsKit::kProjectionAnchorAndTurn);
    EXPECT_FLOAT_EQ(d.projectionDistance, 0.05f);
    EXPECT_NEAR(d.projectionAngle, 0.1745329f, 1e-6f);
    EXPECT_EQ(d.linearDrives[1].driveType, PhysicsKit::kDrivePosition | PhysicsKit::kDriveVelocity);
    EXPECT_FLOAT_EQ(d.linearDrives[1].spring, 10.0f);
    EXPECT_FLOAT_EQ(d.linearDrives[1].damping, 2.0f);
    EXPECT_FLOAT_EQ(d.linearDrives[1].forceLimit, 50.0f);
    EXPECT_EQ(d.d6Flags & PhysicsKit::kD6SlerpDrive, PhysicsKit::kD6SlerpDrive);
    ExpectNear(d.drivePosition, Vector3f(0, 1, 0), "target");
}

// Angles reach the kit through Deg2Rad and come back through Rad2Deg to the last bit (a multiplication
// by pi / 180 rounds differently for most angles): the default projection angle of 5 degrees reaches
// the kit as 0.08726647 radians.
TEST_F(ConfigurableJoints, AnglesReachTheKitThroughDeg2RadAndComeBackThroughRad2Deg)
{
    Quelt::ConfigurableJoint& joint = TurnedJoint();
    EXPECT_EQ(KitJointSettings(joint).projectionAngle, 0.08726647f) << "the default 5 degrees";
    Quelt::SoftJointLimit limit;
    limit.limit = 70.0f;
    joint.SetAngularYLimit(limit);
    limit.limit = -20.0f;
    joint.SetLowAngularXLimit(limit);
    joint.SetProjectionAngle(10.0f);
    const PhysicsKit::JointDescription configurable = KitJointSettings(joint);
    EXPECT_EQ(configurable.swing1.value, Deg2Rad(70.0f));
    EXPECT_EQ(configurable.low.value, Deg2Rad(-20.0f));
    EXPECT_EQ(configurable.projectionAngle, Deg2Rad(10.0f));

    // A hinge off its anchor swings down: its angle and speed are the kit's through Rad2Deg.
    Quelt::GameObject& object = MakeObject("Door", Vector3f(2, 5, 0));
    AddBox(object, Vector3f(1, 1, 1));
    AddBody(object);
    auto& hinge = *static_cast<Quelt::HingeJoint*>(AddComponent(object, ClassID(HingeJoint)));
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(-2, 0, 0));
    Quelt::JointLimits limits;
    limits.min = -20.0f;
    limits.max = 70.0f;
    hinge.SetLimits(limits);
    Quelt::JointSpring spring;
    spring.targetPosition = 10.0f;
    hinge.SetSpring(spring);
    Quelt::JointMotor motor;
    motor.targetVelocity = 40.0f;
    hinge.SetMotor(motor);
    const PhysicsKit::JointDescription kit = KitJointSettings(hinge);
    EXPECT_EQ(kit.low.value, Deg2Rad(-20.0f));
    EXPECT_EQ(kit.high.value, Deg2Rad(70.0f));
    EXPECT_EQ(kit.springTarget, Deg2Rad(10.0f));
    EXPECT_EQ(kit.motorVelocity, Deg2Rad(40.0f));
    int turning = 0;
    for (int step = 0; step < 10; ++step)
    {
        StepPhysics();
        const PhysicsKit::Joint* kitJoint = hinge.GetKitJoint();
        ASSERT_NE(kitJoint, nullptr);
        EXPECT_EQ(hinge.GetAngle(), Rad2Deg(kitJoint->GetAngle())) << "step " << step;
        EXPECT_EQ(hinge.GetVelocity(), Rad2Deg(kitJoint->GetVelocity())) << "step " << step;
        turning += kitJoint->GetVelocity() != 0.0f ? 1 : 0;
    }
    EXPECT_GT(turning, 5) << "the hinge swings";
}

TEST_F(ConfigurableJoints, ValuesTheKitCannotTakeAreRefusedAndChangeNothing)
{
    Quelt::ConfigurableJoint& joint = TurnedJoint();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    auto driveWith = [](float spring, float damper, float force)
    {
        Quelt::JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = spring;
        drive.positionDamper = damper;
        drive.maximumForce = force;
        return drive;
    };
    auto limitOf = [](float value)
    {
        Quelt::SoftJointLimit limit;
        limit.limit = value;
        return limit;
    };
    struct Case
    {
        const char* what;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"linear limit NaN", [&] { joint.SetLinearLimit(limitOf(kNaN)); }},
        {"twist limit inf", [&] { joint.SetLowAngularXLimit(limitOf(kInf)); }},
        {"drive spring negative", [&] { joint.SetXDrive(driveWith(-1.0f, 0.0f, 1.0f)); }},
        {"drive damper inf", [&] { joint.SetSlerpDrive(driveWith(1.0f, kInf, 1.0f)); }},
        {"drive force negative", [&] { joint.SetAngularXDrive(driveWith(1.0f, 1.0f, -5.0f)); }},
        {"secondary axis NaN", [&] { joint.SetSecondaryAxis(Vector3f(kNaN, 1, 0)); }},
        {"target velocity inf", [&] { joint.SetTargetVelocity(Vector3f(0, kInf, 0)); }},
        {"projection distance NaN", [&] { joint.SetProjectionDistance(kNaN); }},
        {"break force negative", [&] { joint.SetBreakForce(-1.0f); }},
        {"break torque minus infinity", [&] { joint.SetBreakTorque(-kInf); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.apply();
        EXPECT_FALSE(log.Messages().empty()) << c.what << " was refused silently";
        EXPECT_EQ(joint.GetLinearLimit().limit, 0.0f) << c.what;
        EXPECT_EQ(joint.GetLowAngularXLimit().limit, 0.0f) << c.what;
        EXPECT_EQ(joint.GetXDrive().positionSpring, 0.0f) << c.what;
        EXPECT_EQ(joint.GetSlerpDrive().positionDamper, 0.0f) << c.what;
        EXPECT_EQ(joint.GetAngularXDrive().mode, 0) << c.what;
        EXPECT_EQ(joint.GetSecondaryAxis(), Vector3f(0, 1, 0)) << c.what;
        EXPECT_EQ(joint.GetTargetVelocity(), Vector3f(0, 0, 0)) << c.what;
        EXPECT_FLOAT_EQ(joint.GetProjectionDistance(), 0.1f) << c.what;
        EXPECT_EQ(joint.GetBreakForce(), kInf) << c.what;
        EXPECT_EQ(joint.GetBreakTorque(), kInf) << c.what;
        EXPECT_NE(joint.GetKitJoint(), nullptr) << c.what;
    }
    // The joint is made again after a round of deactivation, its limits intact.
    joint.GetGameObject().Deactivate();
    joint.GetGameObject().Activate();
    EXPECT_NE(joint.GetKitJoint(), nullptr);
}
} // namespace

namespace
{
class JointsWithoutABody : public PhysicsTest
{
};

// Only a hand-made file can put a joint on a game object without a Rigidbody (scripts add one, the
// data builder refuses it): the joint makes no kit joint, says so once and leaves the world alone.
TEST_F(JointsWithoutABody, MakeNoKitJointAndLogOnce)
{
    Quelt::GameObject& object = MakeObject("Bodiless", Vector3f(0, 5, 0));
    AddBox(object, Vector3f(1, 1, 1));
    auto* joint = static_cast<Quelt::HingeJoint*>(Object::Produce(ClassID(HingeJoint)));
    joint->Reset();
    LogCapture log;
    object.AddComponent(*joint); // the low-level attach, as loading does, with no requirement check
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("needs a Rigidbody"), std::string::npos) << log.Messages()[0];
    StepPhysics(5);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_NEAR(TransformOf(object).GetPosition().y, 5.0f, 1e-5f) << "a static collider stays";
}
} // namespace
