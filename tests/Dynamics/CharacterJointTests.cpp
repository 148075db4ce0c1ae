// Character joints in process: the rotation drive, the target rotation and the target spin reach the
// kit joint as its three rotation drives (switched off, whatever the drive's mode), the slerp flag,
// the drive orientation and the drive's angular velocity; a drive the kit cannot take is refused.
#include "tests/Dynamics/DynamicsTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
class CharacterJoints : public PhysicsTest
{
};

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, const char* what)
{
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    EXPECT_NEAR(dot, 1.0f, 1e-5f) << what;
}

TEST_F(CharacterJoints, TheirDrivesAndTargetsReachTheKitJoint)
{
    // A limb turned a little about Z, hung from the world.
    Quelt::GameObject& object = MakeObject("Limb", Vector3f(0, 5, 0));
    const Quaternionf turned = NormalizeSafe(Quaternionf(0.0f, 0.0f, 0.2f, 1.0f));
    TransformOf(object).SetRotation(turned);
    AddBox(object, Vector3f(0.2f, 1.0f, 0.2f));
    AddBody(object);
    auto& joint = *static_cast<Quelt::CharacterJoint*>(AddComponent(object, ClassID(CharacterJoint)));
    ASSERT_NE(joint.GetKitJoint(), nullptr);

    PhysicsKit::JointDescription d = KitJointSettings(joint);
    EXPECT_EQ(d.d6Flags, uint32_t(PhysicsKit::kD6SlerpDrive));
    for (const PhysicsKit::JointDrive* drive : {&d.swingDrive, &d.twistDrive, &d.slerpDrive})
    {
        EXPECT_EQ(drive->driveType, 0u) << "passed switched off";
        EXPECT_EQ(drive->spring, 50.0f);
        EXPECT_EQ(drive->damping, 5.0f);
        EXPECT_EQ(drive->forceLimit, 20.0f);
    }
    // The pose at creation is the target.
    ExpectSameRotation(joint.GetTargetRotation(), turned, "target at creation");
    ExpectSameRotation(d.driveOrientation, joint.GetDriveOrientation(), "orientation at creation");

    Quelt::JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 10.0f;
    drive.positionDamper = 2.0f;
    drive.maximumForce = 7.0f;
    joint.SetRotationDrive(drive);
    joint.SetTargetAngularVelocity(Vector3f(1, 2, 3));
    const Quaternionf target = NormalizeSafe(Quaternionf(0.3f, 0.0f, 0.0f, 1.0f));
    joint.SetTargetRotation(target);
    d = KitJointSettings(joint);
    for (const PhysicsKit::JointDrive* kit : {&d.swingDrive, &d.twistDrive, &d.slerpDrive})
    {
        EXPECT_EQ(kit->driveType, 0u) << "a script's mode stays with the joint";
        EXPECT_EQ(kit->spring, 10.0f);
        EXPECT_EQ(kit->damping, 2.0f);
        EXPECT_EQ(kit->forceLimit, 7.0f);
    }
    EXPECT_EQ(d.driveAngularVelocity, Vector3f(1, 2, 3));
    const Quaternionf c = joint.GetConfigurationRotation();
    ExpectSameRotation(d.driveOrientation, NormalizeSafe(c * Inverse(target) * Inverse(c)), "C T^-1 C^-1");
    EXPECT_EQ(joint.GetRotationDrive().mode, 3);

    // A limit set later keeps the drives and the target.
    Quelt::SoftJointLimit limit;
    limit.limit = 30.0f;
    joint.SetSwing1Limit(limit);
    d = KitJointSettings(joint);
    EXPECT_EQ(d.slerpDrive.spring, 10.0f);
    EXPECT_EQ(d.driveAngularVelocity, Vector3f(1, 2, 3));
    ExpectSameRotation(d.driveOrientation, NormalizeSafe(c * Inverse(target) * Inverse(c)), "kept");

    // The kit takes no negative drive: refused with a line, nothing changed.
    LogCapture log;
    drive.positionSpring = -1.0f;
    joint.SetRotationDrive(drive);
    EXPECT_FALSE(log.Messages().empty());
    EXPECT_EQ(joint.GetRotationDrive().positionSpring, 10.0f);
    EXPECT_EQ(KitJointSettings(joint).slerpDrive.spring, 10.0f);
}
} // namespace
