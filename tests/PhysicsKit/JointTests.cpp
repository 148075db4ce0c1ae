// The kit's joints: hinge limits, motor (with free spin), spring and angle; fixed joints; breaks and
// their report; unbinding when an actor goes.
#include "tests/PhysicsKit/KitTestScene.h"

#include "Runtime/Math/FloatConversion.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace PhysicsKitTest;

struct BreakLog : JointBreakReport
{
    bool OnJointBreak(float impulse, Joint& joint) override
    {
        impulses.push_back(impulse);
        joints.push_back(&joint);
        return release;
    }
    bool release = true;
    std::vector<float> impulses;
    std::vector<Joint*> joints;
};

// A 1 x 0.2 x 0.2 bar whose end at the origin is hinged to the world about world Z; no gravity.
struct HingeRig
{
    explicit HingeRig(uint32_t flags)
    {
        kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        bar = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.1f, 0.1f))}, Vector3f(0.5f, 0.0f, 0.0f), 1.0f);
        description.type = kJointRevolute;
        description.actors[0] = bar;
        description.frames[0].anchor = Vector3f(-0.5f, 0.0f, 0.0f);
        description.frames[0].axis = Vector3f(0.0f, 0.0f, 1.0f);
        description.frames[0].normal = Vector3f(1.0f, 0.0f, 0.0f);
        description.frames[1].anchor = Vector3f(0.0f, 0.0f, 0.0f);
        description.frames[1].axis = Vector3f(0.0f, 0.0f, 1.0f);
        description.frames[1].normal = Vector3f(1.0f, 0.0f, 0.0f);
        description.revoluteFlags = flags;
    }
    Joint* Make() { return CreateJoint(kit.scene(), description); }
    // The bar's turn about +Z measured from its pose.
    float MeasuredAngle() const
    {
        const Quaternionf q = bar->GetGlobalPose().rotation;
        return 2.0f * std::atan2(q.z, q.w);
    }

    KitScene kit;
    Actor* bar;
    JointDescription description;
};

TEST(KitJoint, AHingeHeldPastItsLimitsStaysWithinThemAndMeasuresItsAngle)
{
    for (float push : {3.0f, -3.0f})
    {
        HingeRig rig(kRevoluteLimit);
        rig.description.low.value = -30.0f * kPI / 180.0f;
        rig.description.high.value = 30.0f * kPI / 180.0f;
        Joint* joint = rig.Make();
        ASSERT_NE(joint, nullptr);
        float extreme = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            rig.bar->AddTorque(Vector3f(0.0f, 0.0f, push), kForceModeForce);
            rig.kit.Step();
            extreme = std::max(extreme, std::fabs(joint->GetAngle()));
            EXPECT_NEAR(joint->GetAngle(), rig.MeasuredAngle(), 1.0f * kPI / 180.0f) << i;
        }
        EXPECT_LT(extreme, 31.0f * kPI / 180.0f) << push;
        EXPECT_NEAR(std::fabs(joint->GetAngle()), 30.0f * kPI / 180.0f, 1.0f * kPI / 180.0f) << push;
        EXPECT_GT(joint->GetAngle() * push, 0.0f) << "a push about +Z turns the angle its way";
        // The anchor stays at the origin.
        const Pose pose = rig.bar->GetGlobalPose();
        const Vector3f end = pose.position + pose.rotation * Vector3f(-0.5f, 0.0f, 0.0f);
        ExpectNear(end, Vector3f(0.0f, 0.0f, 0.0f), 0.01f);
    }
}

TEST(KitJoint, AMotorReachesItsSpeedAndAFreeSpinningOneNeverBrakes)
{
    for (float target : {1.5f, -1.5f})
    {
        HingeRig rig(kRevoluteMotor);
        rig.description.motorVelocity = target;
        rig.description.motorForce = 50.0f;
        Joint* joint = rig.Make();
        rig.kit.Step(50);
        EXPECT_NEAR(joint->GetVelocity(), target, 0.05f) << target;
        EXPECT_NEAR(rig.bar->GetAngularVelocity().z, target, 0.05f) << target;
    }
    for (bool freeSpin : {true, false})
    {
        HingeRig rig(kRevoluteMotor);
        rig.description.motorVelocity = 1.0f;
        rig.description.motorForce = 50.0f;
        rig.description.motorFreeSpin = freeSpin;
        Joint* joint = rig.Make();
        // Turning about the hinge at 5 rad/s: the centre moves too.
        rig.bar->SetAngularVelocity(Vector3f(0.0f, 0.0f, 5.0f));
        rig.bar->SetLinearVelocity(Vector3f(0.0f, 2.5f, 0.0f));
        rig.kit.Step(50);
        // Free, it only loses what the body's angular damping takes (0.05 per second).
        if (freeSpin)
            EXPECT_GT(joint->GetVelocity(), 4.5f);
        else
            EXPECT_NEAR(joint->GetVelocity(), 1.0f, 0.05f);
    }
}

TEST(KitJoint, ASpringPullsTheAngleToItsTarget)
{
    HingeRig rig(kRevoluteSpring);
    rig.description.spring = 20.0f;
    rig.description.damper = 3.0f;
    rig.description.springTarget = 0.5f;
    Joint* joint = rig.Make();
    rig.kit.Step(300);
    EXPECT_NEAR(joint->GetAngle(), 0.5f, 0.02f);
}

TEST(KitJoint, AFixedJointHoldsTwoBodiesTogether)
{
    KitScene kit;
    Actor* top = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 3.0f, 0.0f), 1.0f);
    Actor* bottom =
        kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 2.5f, 0.0f), 3.0f);
    JointDescription d;
    d.actors[0] = bottom;
    d.actors[1] = top;
    d.frames[0].anchor = Vector3f(0.0f, 0.5f, 0.0f);
    top->RaiseBodyFlag(kBodyKinematic);
    ASSERT_NE(CreateJoint(kit.scene(), d), nullptr);
    bottom->AddForce(Vector3f(30.0f, 0.0f, 0.0f), kForceModeForce);
    kit.Step(100);
    ExpectNear(bottom->GetGlobalPose().position, Vector3f(0.0f, 2.5f, 0.0f), 0.01f);
}

TEST(KitJoint, ABreakIsReportedOnceWithItsImpulseAndTheJointGoes)
{
    for (bool release : {true, false})
    {
        KitScene kit;
        BreakLog log;
        log.release = release;
        SetJointBreakReport(kit.scene(), &log);
        Actor* weight =
            kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 3.0f, 0.0f), 10.0f);
        JointDescription d;
        d.actors[0] = weight;
        d.frames[1].anchor = Vector3f(0.0f, 3.0f, 0.0f);
        d.maxForce = 20.0f; // the weight pulls with 98 N
        Joint* joint = CreateJoint(kit.scene(), d);
        ASSERT_NE(joint, nullptr);
        kit.Step(10);
        ASSERT_EQ(log.impulses.size(), 1u) << release;
        EXPECT_NEAR(log.impulses[0], 20.0f * kStep, 1e-6f);
        EXPECT_EQ(log.joints[0], joint);
        EXPECT_EQ(GetJointCount(kit.scene()), release ? 0u : 1u);
        if (!release)
        {
            EXPECT_EQ(joint->GetState(), kJointBroken);
            EXPECT_FALSE(joint->LoadFromDescription(d)) << "a broken joint stays broken";
        }
        EXPECT_LT(weight->GetGlobalPose().position.y, 2.9f) << "it falls once free";
    }
}

// The force and the torque about the anchor are each held to their own limit: a 10 kg weight hangs
// from a fixed joint at its centre (98 N, no torque), is held out by one 1 m to its side (98 N and
// 98 N m about the anchor, none about its centre), or is turned by 50 N m without gravity (no force).
TEST(KitJoint, ABreakHoldsTheForceAndTheTorqueAboutTheAnchorEachToItsOwnLimit)
{
    constexpr float kNone = 3.4028235e38f;
    struct Case
    {
        const char* what;
        float side;  // the anchor's offset from the weight's centre along -x
        float twist; // N m about y each step, without gravity
        float maxForce, maxTorque;
        float brokenAt; // the limit passed, 0 when it holds
    };
    const Case cases[] = {
        {"hanging, force limit below", 0.0f, 0.0f, 20.0f, kNone, 20.0f},
        {"hanging, only a torque limit", 0.0f, 0.0f, kNone, 1.0f, 0.0f},
        {"held out, torque limit below", 1.0f, 0.0f, kNone, 50.0f, 50.0f},
        {"held out, torque limit above", 1.0f, 0.0f, kNone, 200.0f, 0.0f},
        {"turned, torque limit below", 0.0f, 50.0f, kNone, 10.0f, 10.0f},
        {"turned, only a force limit", 0.0f, 50.0f, 1.0f, kNone, 0.0f},
    };
    for (const Case& c : cases)
    {
        KitScene kit;
        if (c.twist != 0.0f)
            kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        BreakLog log;
        SetJointBreakReport(kit.scene(), &log);
        Actor* weight =
            kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(c.side, 3.0f, 0.0f), 10.0f);
        JointDescription d;
        d.actors[0] = weight;
        d.frames[0].anchor = Vector3f(-c.side, 0.0f, 0.0f);
        d.frames[1].anchor = Vector3f(0.0f, 3.0f, 0.0f);
        d.maxForce = c.maxForce;
        d.maxTorque = c.maxTorque;
        Joint* joint = CreateJoint(kit.scene(), d);
        ASSERT_NE(joint, nullptr) << c.what;
        for (int i = 0; i < 20; ++i)
        {
            if (c.twist != 0.0f && GetJointCount(kit.scene()) > 0)
                weight->AddTorque(Vector3f(0.0f, c.twist, 0.0f), kForceModeForce);
            kit.Step();
        }
        if (c.brokenAt > 0.0f)
        {
            ASSERT_EQ(log.impulses.size(), 1u) << c.what;
            EXPECT_NEAR(log.impulses[0], c.brokenAt * kStep, 1e-6f) << c.what;
        }
        else
        {
            EXPECT_TRUE(log.impulses.empty()) << c.what;
            EXPECT_EQ(joint->GetState(), kJointSimulating) << c.what;
        }
    }
}

TEST(KitJoint, ReleasingAnActorUnbindsItsJointsUntilTheyAreLoadedAgain)
{
    KitScene kit;
    Actor* a = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 3.0f, 0.0f), 1.0f);
    Actor* b = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 2.0f, 0.0f), 1.0f);
    JointDescription d;
    d.actors[0] = a;
    d.actors[1] = b;
    d.frames[0].anchor = Vector3f(0.0f, -0.5f, 0.0f);
    d.frames[1].anchor = Vector3f(0.0f, 0.5f, 0.0f);
    Joint* joint = CreateJoint(kit.scene(), d);
    ASSERT_NE(joint, nullptr);
    kit.scene().ReleaseActor(*b);
    EXPECT_EQ(joint->GetState(), kJointUnbound);
    EXPECT_EQ(GetJointCount(kit.scene()), 1u);
    kit.Step(5);
    JointDescription again;
    joint->SaveToDescription(again);
    EXPECT_EQ(again.actors[1], nullptr);
    again.frames[1].anchor = a->GetGlobalPose().position + Vector3f(0.0f, -0.5f, 0.0f);
    ASSERT_TRUE(joint->LoadFromDescription(again));
    EXPECT_EQ(joint->GetState(), kJointSimulating);
    const float held = a->GetGlobalPose().position.y;
    kit.Step(50);
    EXPECT_NEAR(a->GetGlobalPose().position.y, held, 0.02f) << "held to the world now";
}

TEST(KitJoint, RefusesWhatItCannotBuild)
{
    KitScene kit;
    Actor* ground = kit.Ground();
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 3.0f, 0.0f), 1.0f);
    JointDescription d;
    d.actors[0] = ground;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr) << "a static first actor";
    d.actors[0] = body;
    d.actors[1] = body;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr) << "a body jointed to itself";
    d.actors[1] = nullptr;
    d.maxForce = NAN;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr);
    d.maxForce = 1.0f;
    d.spring = -1.0f;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr);
    d.spring = 0.0f;
    d.type = kJointD6;
    d.linearMotion[1] = kD6Limited;
    d.linearLimit.value = -1.0f;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr) << "a D6 with a negative linear limit";
    d.linearLimit.value = 1.0f;
    d.slerpDrive.spring = -1.0f;
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr) << "a D6 drive with a negative spring";
    d.slerpDrive.spring = 0.0f;
    d.driveOrientation = Quaternionf(NAN, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(CreateJoint(kit.scene(), d), nullptr) << "a D6 drive target that is not finite";
    EXPECT_EQ(GetJointCount(kit.scene()), 0u);
}
} // namespace

namespace
{
TEST(KitJoint, ADistanceJointKeepsItsBandWithTheBoundsEitherWayRound)
{
    for (bool swapped : {false, true})
    {
        KitScene kit;
        // Hung 0.2 below a kinematic post, it falls to the band's far end and stays there.
        Actor* post =
            kit.Dynamic({KitScene::Box(Vector3f(0.1f, 0.1f, 0.1f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
        post->RaiseBodyFlag(kBodyKinematic);
        Actor* weight = kit.Dynamic({KitScene::Ball(0.1f)}, Vector3f(0.0f, 4.8f, 0.0f), 1.0f);
        JointDescription d;
        d.type = kJointDistance;
        d.actors[0] = weight;
        d.actors[1] = post;
        d.minDistance = swapped ? 1.0f : 0.5f;
        d.maxDistance = swapped ? 0.5f : 1.0f;
        d.distanceFlags = kDistanceMinEnabled | kDistanceMaxEnabled | kDistanceSpringEnabled;
        d.spring = 2.0f;
        d.damper = 0.2f;
        Joint* joint = CreateJoint(kit.scene(), d);
        ASSERT_NE(joint, nullptr);
        float nearest = 10.0f, farthest = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            kit.Step();
            const float gap = 5.0f - weight->GetGlobalPose().position.y;
            if (i > 5)
            {
                nearest = std::min(nearest, gap);
                farthest = std::max(farthest, gap);
            }
        }
        // Pushed out to the near end at once, it then falls to the far end and hangs there.
        EXPECT_GE(nearest, 0.49f) << swapped;
        EXPECT_LE(farthest, 1.01f) << swapped;
        EXPECT_NEAR(5.0f - weight->GetGlobalPose().position.y, 1.0f, 0.01f) << swapped;
        // Widened live (the hanging weight may be asleep by now), it falls to the new far end.
        JointDescription widened;
        joint->SaveToDescription(widened);
        widened.minDistance = swapped ? 2.0f : 0.5f;
        widened.maxDistance = swapped ? 0.5f : 2.0f;
        ASSERT_TRUE(joint->LoadFromDescription(widened));
        kit.Step(150);
        EXPECT_NEAR(5.0f - weight->GetGlobalPose().position.y, 2.0f, 0.01f) << swapped;
    }
}

TEST(KitJoint, JointedBodiesDoNotCollide)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    // Two overlapping boxes in a group pair that reports contacts.
    Actor* a =
        kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 3.0f, 0.0f), 1.0f, "a", 2);
    Actor* b =
        kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.6f, 3.0f, 0.0f), 1.0f, "b", 2);
    JointDescription d;
    d.type = kJointRevolute;
    d.actors[0] = a;
    d.actors[1] = b;
    d.frames[0].anchor = Vector3f(0.3f, 0.0f, 0.0f);
    d.frames[1].anchor = Vector3f(-0.3f, 0.0f, 0.0f);
    ASSERT_NE(CreateJoint(kit.scene(), d), nullptr);
    kit.Step(10);
    EXPECT_TRUE(kit.recorder.lines.empty()) << kit.recorder.lines.front();
    ExpectNear(b->GetGlobalPose().position, Vector3f(0.6f, 3.0f, 0.0f), 0.01f); // nothing pushed them apart
}
} // namespace

namespace
{
// A 1 x 0.2 x 0.2 bar along +X, its end at the origin held to the world by a ball-and-socket D6: the
// twist axis is the bar (X), swing 1 turns it about Y and swing 2 about Z. No gravity; a steady torque
// pushes it about one world axis.
struct BallRig
{
    BallRig()
    {
        kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        bar = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.1f, 0.1f))}, Vector3f(0.5f, 0.0f, 0.0f), 1.0f);
        d.type = kJointD6;
        d.actors[0] = bar;
        d.frames[0].anchor = Vector3f(-0.5f, 0.0f, 0.0f);
        for (JointFrame& frame : d.frames)
        {
            frame.axis = Vector3f(1.0f, 0.0f, 0.0f);
            frame.normal = Vector3f(0.0f, 1.0f, 0.0f);
        }
        d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Limited;
        d.low.value = 70.0f * kPI / 180.0f; // given the wrong way round
        d.high.value = -20.0f * kPI / 180.0f;
        d.swing1.value = 40.0f * kPI / 180.0f;
        d.swing2.value = 0.0f;
    }
    // Degrees: the twist about the bar, and how far the bar turned away from X towards Z and towards Y.
    void Measure(float& twist, float& towardsZ, float& towardsY) const
    {
        const Quaternionf q = bar->GetGlobalPose().rotation;
        twist = 2.0f * std::atan2(q.x, q.w) * 180.0f / kPI;
        const Vector3f along = q * Vector3f(1.0f, 0.0f, 0.0f);
        towardsZ = std::atan2(std::fabs(along.z), along.x) * 180.0f / kPI;
        towardsY = std::atan2(std::fabs(along.y), along.x) * 180.0f / kPI;
    }

    KitScene kit;
    Actor* bar;
    JointDescription d;
};

TEST(KitJoint, ABallAndSocketKeepsItsAsymmetricTwistAndEllipticSwingLimits)
{
    struct Case
    {
        Vector3f torque;
        float twistLow, twistHigh, zHigh, yHigh; // the reached range
    };
    // Swing 1 (about Y) carries the bar towards Z, up to 40; swing 2's limit of 0 keeps it off Y.
    const Case cases[] = {
        {Vector3f(2.0f, 0.0f, 0.0f), 65.0f, 71.0f, 1.0f, 1.0f},
        {Vector3f(-2.0f, 0.0f, 0.0f), -21.0f, -15.0f, 1.0f, 1.0f},
        {Vector3f(0.0f, 2.0f, 0.0f), -1.0f, 1.0f, 41.0f, 1.0f},
        {Vector3f(0.0f, 0.0f, 2.0f), -1.0f, 1.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        BallRig rig;
        ASSERT_NE(CreateJoint(rig.kit.scene(), rig.d), nullptr);
        float twist = 0.0f, towardsZ = 0.0f, towardsY = 0.0f, widestZ = 0.0f, widestY = 0.0f, drift = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            rig.bar->AddTorque(c.torque, kForceModeForce);
            rig.kit.Step();
            rig.Measure(twist, towardsZ, towardsY);
            widestZ = std::max(widestZ, towardsZ);
            widestY = std::max(widestY, towardsY);
            const Pose pose = rig.bar->GetGlobalPose();
            drift = std::max(drift, Magnitude(pose.position - pose.rotation * Vector3f(0.5f, 0.0f, 0.0f)));
        }
        EXPECT_GE(twist, c.twistLow) << c.torque.x << "," << c.torque.y << "," << c.torque.z;
        EXPECT_LE(twist, c.twistHigh) << c.torque.x << "," << c.torque.y << "," << c.torque.z;
        EXPECT_LE(widestZ, c.zHigh) << c.torque.x << "," << c.torque.y << "," << c.torque.z;
        EXPECT_LE(widestY, c.yHigh) << c.torque.x << "," << c.torque.y << "," << c.torque.z;
        EXPECT_LT(drift, 0.02f) << "the end stays at the socket (the solver's give under a steady push)";
        if (c.zHigh > 10.0f)
        {
            EXPECT_GT(widestZ, 35.0f) << "it swung out to the limit";
        }
    }
}

// How far (degrees) the bar's swing away from the frame's axis passes the ellipse of the two swing
// limits (about the normal and about axis x normal), whatever its twist.
float PastTheEllipse(const Actor& bar, const JointFrame& frame, float limit1, float limit2)
{
    const Vector3f x = Normalize(frame.axis), n = Normalize(frame.normal), m = Cross(x, n);
    const Vector3f along = bar.GetGlobalPose().rotation * x;
    const Vector3f turn = Cross(x, along);
    const float sine = Magnitude(turn);
    if (sine < 1e-6f)
        return -1.0f;
    const float angle = std::atan2(sine, Dot(x, along));
    const float about1 = Dot(turn, n) / sine, about2 = Dot(turn, m) / sine;
    const float radius =
        1.0f / std::sqrt(about1 * about1 / (limit1 * limit1) + about2 * about2 / (limit2 * limit2));
    return (angle - radius) * 180.0f / kPI;
}

// Unequal hard swing limits hold their ellipse within a degree under a steady load: a bar hung out
// level from the world by a ball and socket droops under gravity against either limit (the frame's
// normal up or across), and steady torques push it out between them.
TEST(KitJoint, UnequalSwingLimitsHoldTheirEllipseUnderASteadyLoad)
{
    struct Case
    {
        float limit1, limit2; // degrees
        Vector3f normal;      // the frame's normal (the swing-1 axis); the axis is the bar, world X
        Vector3f torque;      // with no gravity; none: the bar droops under gravity
    };
    const Vector3f up(0, 1, 0), across(0, 0, 1), none(0, 0, 0);
    const Case cases[] = {
        {60, 20, up, none},
        {20, 60, up, none},
        {40, 20, up, none},
        {25, 20, up, none},
        {60, 20, across, none},
        {20, 60, across, none},
        {60, 20, up, Vector3f(2, 2, 2)},
        {60, 20, up, Vector3f(-2, 2, -1)},
        {30, 10, across, Vector3f(0, 1, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "limits " << c.limit1 << "/" << c.limit2 << " normal " << c.normal.y << " torque "
                     << c.torque.x << "," << c.torque.y << "," << c.torque.z);
        KitScene kit;
        const bool loaded = Magnitude(c.torque) > 0.0f;
        if (loaded)
            kit.scene().SetGravity(none);
        Actor* bar =
            kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.05f, 0.05f))}, Vector3f(0.5f, 0.0f, 0.0f), 1.0f);
        JointDescription d;
        d.type = kJointD6;
        d.actors[0] = bar;
        d.frames[0].anchor = Vector3f(-0.5f, 0.0f, 0.0f);
        for (JointFrame& frame : d.frames)
        {
            frame.axis = Vector3f(1.0f, 0.0f, 0.0f);
            frame.normal = c.normal;
        }
        d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Limited;
        d.low.value = -20.0f * kPI / 180.0f;
        d.high.value = 70.0f * kPI / 180.0f;
        d.swing1.value = c.limit1 * kPI / 180.0f;
        d.swing2.value = c.limit2 * kPI / 180.0f;
        ASSERT_NE(CreateJoint(kit.scene(), d), nullptr);
        float worst = -180.0f;
        for (int i = 0; i < 200; ++i)
        {
            if (loaded)
                bar->AddTorque(c.torque, kForceModeForce);
            kit.Step();
            if (i >= 100)
                worst = std::max(worst, PastTheEllipse(*bar, d.frames[1], d.swing1.value, d.swing2.value));
        }
        EXPECT_LT(worst, 1.0f) << "at rest on the limit";
        EXPECT_GT(worst, -1.0f) << "pushed out to it";
    }
}

} // namespace

namespace
{
// Five bars hinged end to end under gravity, each hinge limited to ±45 and the first motor-driven,
// falling onto a ball-and-socket pendulum set swinging; the hash of every pose after each step.
uint64_t HingeChainHash()
{
    KitScene kit;
    std::vector<Actor*> bodies;
    Actor* previous = nullptr;
    for (int i = 0; i < 5; ++i)
    {
        Actor* bar =
            kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.1f, 0.1f))}, Vector3f(0.5f + i, 5.0f, 0.0f), 1.0f);
        JointDescription d;
        d.type = kJointRevolute;
        d.actors[0] = bar;
        d.actors[1] = previous;
        d.frames[0].anchor = Vector3f(-0.5f, 0.0f, 0.0f);
        d.frames[1].anchor = previous ? Vector3f(0.5f, 0.0f, 0.0f) : Vector3f(0.0f, 5.0f, 0.0f);
        d.revoluteFlags = kRevoluteLimit | (i == 0 ? kRevoluteMotor : 0u);
        d.low.value = -kPI / 4.0f;
        d.high.value = kPI / 4.0f;
        d.motorVelocity = 1.0f;
        d.motorForce = 5.0f;
        EXPECT_NE(CreateJoint(kit.scene(), d), nullptr);
        bodies.push_back(bar);
        previous = bar;
    }
    Actor* weight = kit.Dynamic({KitScene::Ball(0.3f)}, Vector3f(3.0f, 3.0f, 0.2f), 2.0f);
    JointDescription ball;
    ball.type = kJointD6;
    ball.actors[0] = weight;
    ball.frames[0].anchor = Vector3f(0.0f, 1.0f, 0.0f);
    ball.frames[1].anchor = Vector3f(3.0f, 4.0f, 0.2f);
    ball.twistMotion = ball.swing1Motion = ball.swing2Motion = kD6Limited;
    ball.low.value = -0.3f;
    ball.high.value = 1.0f;
    ball.swing1.value = 0.7f;
    ball.swing2.value = 0.4f;
    EXPECT_NE(CreateJoint(kit.scene(), ball), nullptr);
    weight->AddForce(Vector3f(0.0f, 0.0f, 30.0f), kForceModeImpulse);
    bodies.push_back(weight);
    uint64_t hash = 1469598103934665603ull;
    auto mixFloat = [&](float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (int step = 0; step < 120; ++step)
    {
        kit.Step();
        for (Actor* actor : bodies)
        {
            const Pose pose = actor->GetGlobalPose();
            for (float value : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                                pose.rotation.y, pose.rotation.z, pose.rotation.w})
                mixFloat(value);
        }
    }
    return hash;
}
} // namespace

TEST(KitJoint, AHingeChainIsDeterministic)
{
    const uint64_t first = HingeChainHash();
    EXPECT_EQ(HingeChainHash(), first);
#if defined(__x86_64__)
    // Moved when the kit began holding the pendulum's unequal swing limits (0.7 and 0.4) itself.
    EXPECT_EQ(first, 12855615773179136489ull) << "golden hash";
#endif
}

namespace
{
// A body on a D6 joint to the world (its frame at the body's centre, the axis along world X).
Joint* D6ToWorld(Actor& body, const Vector3f& at, const JointDescription& settings)
{
    JointDescription d = settings;
    d.type = kJointD6;
    d.actors[0] = &body;
    d.actors[1] = nullptr;
    d.frames[0] = JointFrame{Vector3f(), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    d.frames[1] = JointFrame{at, Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    return CreateJoint(body.GetScene(), d);
}

TEST(KitJoint, ALimitedLinearAxisHoldsItsLimitAndFreeAxesMove)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    // Linear x (the axis) limited to 0.5, y free, z locked; pushed along all three.
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
    JointDescription d;
    d.linearMotion[0] = kD6Limited;
    d.linearMotion[1] = kD6Free;
    d.linearMotion[2] = kD6Locked;
    d.linearLimit.value = 0.5f;
    d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
    ASSERT_NE(D6ToWorld(*body, Vector3f(0.0f, 5.0f, 0.0f), d), nullptr);
    float widest = 0.0f, deepest = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        body->AddForce(Vector3f(20.0f, 5.0f, 20.0f), kForceModeForce);
        kit.Step();
        const Vector3f p = body->GetGlobalPose().position;
        widest = std::max(widest, p.x);
        deepest = std::max(deepest, std::fabs(p.z));
    }
    EXPECT_NEAR(widest, 0.5f, 0.03f);
    EXPECT_LT(deepest, 0.02f);
    EXPECT_GT(body->GetGlobalPose().position.y, 6.0f) << "the free axis moves";
}

// Two or three limited linear axes share one sphere of the limit's radius (not a box, whose corner
// would be 0.5 x sqrt 2 or sqrt 3 away): pushed out along the diagonal, the body stops at 0.5 from
// its anchor, measured along the limited axes; a free axis still moves.
TEST(KitJoint, LimitedLinearAxesTogetherHoldASphereOfTheLimitsRadius)
{
    struct Case
    {
        const char* what;
        D6Motion motions[3];
        Vector3f push;
    };
    const Case cases[] = {
        {"three limited", {kD6Limited, kD6Limited, kD6Limited}, Vector3f(20.0f, 20.0f, 20.0f)},
        {"two limited, one locked", {kD6Limited, kD6Limited, kD6Locked}, Vector3f(20.0f, 20.0f, 20.0f)},
        {"two limited, one free", {kD6Limited, kD6Free, kD6Limited}, Vector3f(20.0f, 5.0f, 20.0f)},
    };
    for (const Case& c : cases)
    {
        KitScene kit;
        kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        Actor* body =
            kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
        JointDescription d;
        for (int axis = 0; axis < 3; ++axis)
            d.linearMotion[axis] = c.motions[axis];
        d.linearLimit.value = 0.5f;
        d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
        ASSERT_NE(D6ToWorld(*body, Vector3f(0.0f, 5.0f, 0.0f), d), nullptr) << c.what;
        float farthest = 0.0f, lockedDrift = 0.0f;
        Vector3f p;
        for (int i = 0; i < 100; ++i)
        {
            body->AddForce(c.push, kForceModeForce);
            kit.Step();
            p = body->GetGlobalPose().position - Vector3f(0.0f, 5.0f, 0.0f);
            float along = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                if (c.motions[axis] == kD6Limited)
                    along += p[axis] * p[axis];
                if (c.motions[axis] == kD6Locked)
                    lockedDrift = std::max(lockedDrift, std::fabs(p[axis]));
            }
            farthest = std::max(farthest, std::sqrt(along));
        }
        EXPECT_NEAR(farthest, 0.5f, 0.03f) << c.what;
        EXPECT_LT(lockedDrift, 0.02f) << c.what;
        if (c.motions[1] == kD6Free)
            EXPECT_GT(p.y, 1.0f) << c.what << ": the free axis moves";
        else
            EXPECT_GT(p.y, 0.25f) << c.what << ": out along the diagonal";
    }
}

TEST(KitJoint, PositionAndSlerpDrivesReachTheirTargets)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
    JointDescription d;
    for (D6Motion& motion : d.linearMotion)
        motion = kD6Free;
    JointDrive drive;
    drive.driveType = kDrivePosition | kDriveVelocity;
    drive.spring = 40.0f;
    drive.damping = 10.0f;
    for (JointDrive& axis : d.linearDrives)
        axis = drive;
    d.slerpDrive = drive;
    d.d6Flags = kD6SlerpDrive;
    d.drivePosition = Vector3f(1.0f, -0.5f, 0.25f);
    // A quarter turn about the frame's y (the normal, world Y).
    d.driveOrientation =
        Quaternionf(0.0f, std::sin(0.25f * 3.14159265f), 0.0f, std::cos(0.25f * 3.14159265f));
    ASSERT_NE(D6ToWorld(*body, Vector3f(0.0f, 5.0f, 0.0f), d), nullptr);
    kit.Step(250);
    // Frame x is world X, frame y world Y, frame z world Z.
    const Pose pose = body->GetGlobalPose();
    EXPECT_NEAR(pose.position.x, 1.0f, 0.02f);
    EXPECT_NEAR(pose.position.y, 4.5f, 0.02f);
    EXPECT_NEAR(pose.position.z, 0.25f, 0.02f);
    const Vector3f turned = pose.rotation * Vector3f(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.z, -1.0f, 0.02f) << "X turned a quarter about Y";
}

// The damper acts on a position drive too (stilling the motion); the target velocity counts only on a
// velocity drive. One free linear axis, driven along x from 0 towards 1.
TEST(KitJoint, ADamperStillsAPositionDriveAndAVelocityDriveKeepsItsSpeed)
{
    struct Case
    {
        uint32_t type;
        float spring, damping, targetSpeed;
        float position, speed; // after 1.5 s (spring, damper and target as set)
        float tolerance;
    };
    const Case cases[] = {
        {kDrivePosition, 200.0f, 30.0f, 5.0f, 1.0f, 0.0f, 0.01f}, // target speed ignored, settles
        {kDriveVelocity, 0.0f, 30.0f, 2.0f, 3.0f, 2.0f, 0.1f},    // runs at the target speed
    };
    for (const Case& c : cases)
    {
        KitScene kit;
        kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        Actor* body =
            kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
        JointDescription d;
        d.linearMotion[0] = kD6Free;
        d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
        d.linearDrives[0].driveType = c.type;
        d.linearDrives[0].spring = c.spring;
        d.linearDrives[0].damping = c.damping;
        d.drivePosition = Vector3f(1.0f, 0.0f, 0.0f);
        d.driveLinearVelocity = Vector3f(c.targetSpeed, 0.0f, 0.0f);
        ASSERT_NE(D6ToWorld(*body, Vector3f(0.0f, 5.0f, 0.0f), d), nullptr);
        kit.Step(75);
        SCOPED_TRACE(c.type);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.speed, c.tolerance);
        if (c.type == kDrivePosition)
            EXPECT_NEAR(body->GetGlobalPose().position.x, c.position, c.tolerance);
        else
            EXPECT_NEAR(body->GetGlobalPose().position.x, c.position, 0.3f) << "about 1.5 s at 2 m/s";
    }
}

// A 6-DOF joint (one linear motion free) spun hard against its limited twist and swing: the angles
// stay within their limits, either way round.
TEST(KitJoint, ASixDofJointsAngularLimitsHoldAgainstAHardSpin)
{
    for (const float spin : {12.0f, -12.0f})
        for (const int axis : {0, 1})
        {
            KitScene kit;
            kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
            Actor* body =
                kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 5.0f, 0.0f), 1.0f);
            JointDescription d;
            d.linearMotion[1] = kD6Free;
            d.twistMotion = d.swing1Motion = kD6Limited;
            d.swing2Motion = kD6Locked;
            d.low.value = -0.3f;
            d.high.value = 0.3f;
            d.swing1.value = 0.4f;
            ASSERT_NE(D6ToWorld(*body, Vector3f(0.0f, 5.0f, 0.0f), d), nullptr);
            // Frame x is world X (the twist), frame y world Y (swing 1).
            Vector3f w(0.0f, 0.0f, 0.0f);
            w[axis] = spin;
            body->SetAngularVelocity(w);
            float widest = 0.0f;
            for (int i = 0; i < 50; ++i)
            {
                body->AddTorque(w * 0.05f, kForceModeForce);
                kit.Step();
                const Quaternionf q = body->GetGlobalPose().rotation;
                const float component = axis == 0 ? q.x : q.y;
                widest = std::max(widest, std::fabs(2.0f * std::atan2(component, q.w)));
            }
            SCOPED_TRACE(testing::Message() << "axis " << axis << " spin " << spin);
            EXPECT_LE(widest, (axis == 0 ? 0.3f : 0.4f) + 0.01f);
            EXPECT_GT(widest, (axis == 0 ? 0.3f : 0.4f) - 0.05f) << "it reaches the limit";
        }
}

// Soft limits: a steady push past a limit with spring k settles at the limit plus push / k (a torque of
// 2 N m on k = 20 N m per radian: 0.1 rad, 5.73 degrees further); a hard limit holds.
TEST(KitJoint, SoftLimitsGiveUnderASteadyPushByThePushOverTheSpring)
{
    struct Case
    {
        const char* name;
        void (*setup)(JointDescription&);
        Vector3f push; // a torque, or a force when `linear`
        bool linear;
        int measured; // 0 twist, 1 towards Z (swing 1), 2 the anchor's x
        float expected, tolerance;
    };
    const auto soft = [](JointLimit& limit, float degrees)
    {
        limit.value = degrees / kRadiansToDegrees;
        limit.spring = 20.0f;
        limit.damping = 2.0f;
    };
    static decltype(soft) softLimit = soft;
    const Case cases[] = {
        {"soft high twist", [](JointDescription& d) { softLimit(d.high, 10.0f); }, Vector3f(2, 0, 0), false,
         0, 15.73f, 0.6f},
        {"soft low twist, high hard", [](JointDescription& d) { softLimit(d.low, -20.0f); },
         Vector3f(-2, 0, 0), false, 0, -25.73f, 0.6f},
        {"hard high twist",
         [](JointDescription& d)
         {
             d.low.value =
                 -60.0f / kRadiansToDegrees; // a narrower range settles some 5 degrees past (the cone's own)
             d.high.value = 10.0f / kRadiansToDegrees;
         },
         Vector3f(2, 0, 0), false, 0, 10.0f, 1.0f},
        {"soft swings (the cone)",
         [](JointDescription& d)
         {
             softLimit(d.swing1, 20.0f);
             softLimit(d.swing2, 20.0f);
         },
         Vector3f(0, 2, 0), false, 1, 25.73f, 0.8f},
        {"soft swing 1, swing 2 hard at 0 (the 6-DOF form)",
         [](JointDescription& d) { softLimit(d.swing1, 20.0f); }, Vector3f(0, 2, 0), false, 1, 25.73f, 0.8f},
        {"soft linear limit",
         [](JointDescription& d)
         {
             d.linearMotion[0] = kD6Limited;
             d.linearLimit.value = 0.5f;
             d.linearLimit.spring = 100.0f;
             d.linearLimit.damping = 10.0f;
             d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
         },
         Vector3f(10, 0, 0), true, 2, 0.6f, 0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BallRig rig;
        rig.d.low.value = -20.0f / kRadiansToDegrees;
        rig.d.high.value = 70.0f / kRadiansToDegrees;
        c.setup(rig.d);
        ASSERT_NE(CreateJoint(rig.kit.scene(), rig.d), nullptr);
        float twist = 0.0f, towardsZ = 0.0f, towardsY = 0.0f, widestY = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            if (c.linear)
                rig.bar->AddForce(c.push, kForceModeForce);
            else
                rig.bar->AddTorque(c.push, kForceModeForce);
            rig.kit.Step();
            rig.Measure(twist, towardsZ, towardsY);
            widestY = std::max(widestY, towardsY);
        }
        const float measured[] = {twist, towardsZ, rig.bar->GetGlobalPose().position.x - 0.5f};
        EXPECT_NEAR(measured[c.measured], c.expected, c.tolerance);
        EXPECT_LT(widestY, 1.0f) << "nothing turned it towards Y";
    }
}

// A hard limit met at speed sends back its restitution's share of that speed.
TEST(KitJoint, AHardLimitBouncesBackItsRestitutionOfTheSpeed)
{
    struct Case
    {
        const char* name;
        int form; // 0 the cone's twist, 1 the cone's swing ellipse, 2 a 6-DOF linear limit, 3 its twist,
                  // 4 the sphere of two limited linear axes
        float restitution, fastestBackLow, fastestBackHigh; // the speed back, as a share of the speed in
    };
    const Case cases[] = {
        {"twist, restitution 0", 0, 0.0f, 0.0f, 0.25f},
        {"twist, restitution 1", 0, 1.0f, 0.8f, 1.05f},
        {"6-DOF twist, restitution 0", 3, 0.0f, 0.0f, 0.25f},
        {"6-DOF twist, restitution 1", 3, 1.0f, 0.8f, 1.05f},
        {"twist, restitution 0.5", 0, 0.5f, 0.4f, 0.6f},
        {"swing, restitution 0", 1, 0.0f, 0.0f, 0.25f},
        {"swing, restitution 1", 1, 1.0f, 0.8f, 1.05f},
        {"linear, restitution 0", 2, 0.0f, 0.0f, 0.25f},
        {"linear, restitution 1", 2, 1.0f, 0.8f, 1.05f},
        {"sphere, restitution 0", 4, 0.0f, 0.0f, 0.25f},
        {"sphere, restitution 1", 4, 1.0f, 0.8f, 1.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BallRig rig;
        JointDescription& d = rig.d;
        d.low.value = -10.0f / kRadiansToDegrees;
        d.high.value = 10.0f / kRadiansToDegrees;
        d.swing1.value = d.swing2.value = 15.0f / kRadiansToDegrees;
        for (JointLimit* limit : {&d.low, &d.high, &d.swing1, &d.swing2, &d.linearLimit})
            limit->restitution = c.restitution;
        const float speed = c.form == 2 || c.form == 4 ? 1.0f : 2.0f;
        Vector3f velocity, spin;
        if (c.form == 0 || c.form == 3)
            spin = Vector3f(speed, 0, 0);
        else if (c.form == 1)
            spin = Vector3f(0, 0, speed); // about the socket: the centre moves along +Y
        else
        {
            d.linearMotion[0] = kD6Limited;
            if (c.form == 4)
                d.linearMotion[1] = kD6Limited;
            d.linearLimit.value = 0.1f;
            d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
            velocity = Vector3f(speed, 0, 0);
        }
        if (c.form == 3)
            d.linearMotion[1] = kD6Free;
        ASSERT_NE(CreateJoint(rig.kit.scene(), d), nullptr);
        if (c.form == 1)
            velocity = Vector3f(0, 0.5f * speed, 0);
        rig.bar->SetAngularVelocity(spin);
        rig.bar->SetLinearVelocity(velocity);
        float fastestBack = 0.0f;
        for (int i = 0; i < 25; ++i)
        {
            rig.kit.Step();
            const Vector3f w = rig.bar->GetAngularVelocity(), v = rig.bar->GetLinearVelocity();
            const float along = c.form == 1 ? w.z : c.form == 2 || c.form == 4 ? v.x : w.x;
            fastestBack = std::max(fastestBack, -along / speed);
        }
        EXPECT_GE(fastestBack, c.fastestBackLow);
        EXPECT_LE(fastestBack, c.fastestBackHigh);
    }
}

// Projection: a body put far off its joint (2 m away and turned 60 degrees about a locked axis) is moved
// back within the tolerances after one step; without projection the solver takes many steps.
TEST(KitJoint, ProjectionMovesABodyFarOffItsJointBackWithinTheTolerances)
{
    struct Case
    {
        const char* name;
        JointType type;
        uint32_t mode;
        int sixDof;               // 1: x limited to 0.5, 2: x and z (a sphere; a D6 only)
        bool kinematicFirst;      // actor 0 is kinematic: actor 1 moves
        float farthest, mostTurn; // after the step: metres past what is allowed, degrees
        float nearest, leastTurn;
    };
    const Case cases[] = {
        {"no projection", kJointD6, kProjectionNone, false, false, 3.0f, 60.0f, 0.5f, 30.0f},
        {"linear only", kJointD6, kProjectionAnchorOnly, false, false, 0.1f, 60.0f, 0.0f, 30.0f},
        {"point: linear and angular", kJointD6, kProjectionAnchorAndTurn, false, false, 0.1f, 5.5f, 0.0f,
         0.0f},
        {"a limited axis: back to its limit", kJointD6, kProjectionAnchorAndTurn, true, false, 0.1f, 5.5f,
         0.0f, 0.0f},
        {"two limited axes: back onto their sphere", kJointD6, kProjectionAnchorAndTurn, 2, false, 0.1f, 5.5f,
         0.0f, 0.0f},
        {"a fixed joint", kJointFixed, kProjectionAnchorAndTurn, false, false, 0.1f, 5.5f, 0.0f, 0.0f},
        {"a hinge (turned about a locked axis)", kJointRevolute, kProjectionAnchorAndTurn, false, false, 0.1f,
         5.5f, 0.0f, 0.0f},
        {"actor 0 kinematic: actor 1 is moved", kJointD6, kProjectionAnchorAndTurn, false, true, 0.1f, 5.5f,
         0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitScene kit;
        kit.scene().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        Actor* a = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
        Actor* b =
            kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.2f, 0.2f))}, Vector3f(-1.0f, 0.0f, 0.0f), 1.0f);
        if (c.kinematicFirst)
            a->RaiseBodyFlag(kBodyKinematic);
        JointDescription d;
        d.type = c.type;
        d.actors[0] = a;
        d.actors[1] = b;
        // Both frames: axis X, normal Y; the anchor at the origin, half a metre from each centre.
        for (JointFrame& frame : d.frames)
        {
            frame.axis = Vector3f(1, 0, 0);
            frame.normal = Vector3f(0, 1, 0);
        }
        d.frames[0].anchor = Vector3f(-0.5f, 0.0f, 0.0f);
        d.frames[1].anchor = Vector3f(0.5f, 0.0f, 0.0f);
        if (c.type == kJointD6)
            d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Locked;
        if (c.sixDof)
        {
            d.linearMotion[0] = kD6Limited;
            if (c.sixDof == 2)
                d.linearMotion[2] = kD6Limited;
            d.linearLimit.value = 0.5f;
        }
        d.projectionMode = c.mode;
        d.projectionDistance = 0.1f;
        d.projectionAngle = 5.0f / kRadiansToDegrees;
        ASSERT_NE(CreateJoint(kit.scene(), d), nullptr);
        // Forced off: 2 m along X (1.5 past a 0.5 limit) and 1 m along Z, turned 60 degrees about Z.
        Actor* moved = c.kinematicFirst ? b : a;
        const Vector3f offset(c.kinematicFirst ? -2.0f : 2.0f, 0.0f, 1.0f);
        moved->SetGlobalPose(Pose{moved->GetGlobalPose().position + offset,
                                  Quaternionf(0.0f, 0.0f, std::sin(kPI / 6.0f), std::cos(kPI / 6.0f))});
        kit.Step();
        const Pose pa = a->GetGlobalPose(), pb = b->GetGlobalPose();
        const Vector3f anchorA = pa.position + pa.rotation * d.frames[0].anchor;
        const Vector3f anchorB = pb.position + pb.rotation * d.frames[1].anchor;
        Vector3f gap = Conjugate(pb.rotation) * (anchorA - anchorB);
        if (c.sixDof == 1)
            gap.x = std::max(0.0f, std::fabs(gap.x) - 0.5f);
        if (c.sixDof == 2)
            gap = Vector3f(std::max(0.0f, std::sqrt(gap.x * gap.x + gap.z * gap.z) - 0.5f), gap.y, 0.0f);
        const Quaternionf relative = Conjugate(pb.rotation) * pa.rotation;
        const float turn = 2.0f * std::acos(std::min(1.0f, std::fabs(relative.w))) * kRadiansToDegrees;
        EXPECT_LE(Magnitude(gap), c.farthest + 0.01f);
        EXPECT_GE(Magnitude(gap), c.nearest);
        EXPECT_LE(turn, c.mostTurn + 0.5f);
        EXPECT_GE(turn, c.leastTurn);
    }
}
} // namespace
namespace
{
// A heavy chain: four 0.1 kg links and a 50 kg one hung by ball and sockets from the world, let fall
// from level. The solver cannot hold a mass ratio of 500 (its sockets pull metres apart); projection
// keeps every socket within its distance.
TEST(KitJoint, ProjectionHoldsAHeavyChainTogether)
{
    struct Case
    {
        uint32_t mode;
        float widestLow, widestHigh; // the widest socket gap over 2 s
    };
    const Case cases[] = {{kProjectionNone, 0.1f, 1e9f}, {kProjectionAnchorAndTurn, 0.0f, 0.011f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        KitScene kit;
        std::vector<Actor*> links;
        std::vector<JointDescription> joints;
        Actor* previous = nullptr;
        for (int i = 0; i < 5; ++i)
        {
            Actor* link = kit.Dynamic({KitScene::Box(Vector3f(0.25f, 0.05f, 0.05f))},
                                      Vector3f(0.25f + 0.5f * i, 5.0f, 0.0f), i == 4 ? 50.0f : 0.1f);
            JointDescription d;
            d.type = kJointD6;
            d.actors[0] = link;
            d.actors[1] = previous;
            d.frames[0].anchor = Vector3f(-0.25f, 0.0f, 0.0f);
            d.frames[1].anchor = previous ? Vector3f(0.25f, 0.0f, 0.0f) : Vector3f(0.0f, 5.0f, 0.0f);
            d.projectionMode = c.mode;
            d.projectionDistance = 0.01f;
            ASSERT_NE(CreateJoint(kit.scene(), d), nullptr);
            links.push_back(link);
            joints.push_back(d);
            previous = link;
        }
        float widest = 0.0f;
        for (int step = 0; step < 100; ++step)
        {
            kit.Step();
            for (size_t i = 0; i < links.size(); ++i)
            {
                const Pose own = links[i]->GetGlobalPose();
                Vector3f socket(0.0f, 5.0f, 0.0f);
                if (i > 0)
                {
                    const Pose parent = links[i - 1]->GetGlobalPose();
                    socket = parent.position + parent.rotation * Vector3f(0.25f, 0.0f, 0.0f);
                }
                widest = std::max(
                    widest, Magnitude(own.position + own.rotation * joints[i].frames[0].anchor - socket));
            }
        }
        EXPECT_GE(widest, c.widestLow);
        EXPECT_LE(widest, c.widestHigh);
    }
}
} // namespace
