// Stepping scenes: resting, sleeping, force modes, drag, limits, kinematic targets, teleports, the
// centre-of-mass frame and the zero step.
#include "KitTestScene.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsKitTest
{
namespace
{
// Builds small physics scenes, advances them by a fixed step of 0.02 s and compares poses,
// velocities and sleep states with values worked out by hand. Every test makes its own KitScene,
// and the table-driven ones make one per case, so no contact, sleep state or pending push carries
// over. Gravity is set to zero where a fall would hide the effect being measured. Poses and
// velocities are read after the step, except where a test checks what must change before it or
// without it. Exact comparisons mark values the step must leave untouched; tolerances mark values
// it computes.
TEST(KitStep, BoxDroppedOnStaticBoxRestsOnItsTopThenSleeps)
{
    KitScene kit;
    kit.Ground();
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 3.0f, 0.0f));
    ASSERT_NE(box, nullptr);
    // 100 steps are 2 s. The fall from 3 to 0.5 takes about 0.71 s, which leaves the rest of the
    // time to settle.
    kit.Step(100);
    EXPECT_NEAR(box->GetGlobalPose().position.y, 0.5f, 0.01f);
    EXPECT_NEAR(box->GetGlobalPose().position.x, 0.0f, 1e-3f);
    int step = 0;
    // The bound on the loop turns a body that will not sleep into a failed expectation instead of
    // an endless test.
    while (!box->IsSleeping() && step < 200)
    {
        kit.Step();
        ++step;
    }
    EXPECT_TRUE(box->IsSleeping()) << "still awake after 200 more steps";
    const float restingY = box->GetGlobalPose().position.y;
    kit.Step(50);
    // Compared exactly: a sleeping body is not moved by the step, so not even a rounding
    // difference may appear in its height.
    EXPECT_EQ(box->GetGlobalPose().position.y, restingY);
}

// Pushes a turned body once in each force mode, at two masses, and reads its velocity before the
// step, after it and after a second step. The two masses tell the modes that divide by mass from
// those that do not.
TEST(KitStep, ForceModesChangeVelocityAsDocumentedWhateverTheMass)
{
    struct Case
    {
        ForceMode mode;
        bool immediate;     // the velocity reads back changed before the step
        bool dividedByMass; // the change is the vector over the mass
        bool timesStep;     // the change is spread over the step (times dt)
    };
    // With the push of 3 and mass 10, force gives 3 / 10 * 0.02 = 0.006, both impulse modes 0.3,
    // both velocity changes 3, and acceleration 3 * 0.02 = 0.06. At mass 1 an impulse and a
    // velocity change look the same.
    const Case cases[] = {
        {kForceModeForce, false, true, true},
        {kForceModeImpulse, true, true, false},
        {kForceModeVelocityChange, true, false, false},
        {kForceModeSmoothImpulse, false, true, false},
        {kForceModeSmoothVelocityChange, false, false, false},
        {kForceModeAcceleration, false, false, true},
    };
    for (const Case& c : cases)
        for (float mass : {1.0f, 10.0f})
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mass " << mass);
            KitScene kit;
            // One step of gravity would add about 0.2 m/s downwards and fail the comparison of the
            // whole vector below.
            kit.scene().SetGravity(Vector3f());
            Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(), mass);
            // A quarter turn about Y: the local X push acts along world -Z.
            body->SetGlobalRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707963f));
            ASSERT_TRUE(body->AddLocalForce(Vector3f(3.0f, 0.0f, 0.0f), c.mode));
            float expected = 3.0f;
            if (c.dividedByMass)
                expected /= mass;
            if (c.timesStep)
                expected *= kStep;
            // A mode that is not immediate must still read zero here, as its push waits for the
            // step.
            EXPECT_NEAR(body->GetLinearVelocity().z, c.immediate ? -expected : 0.0f, 1e-5f);
            kit.Step();
            ExpectNear(body->GetLinearVelocity(), Vector3f(0.0f, 0.0f, -expected), 1e-5f);
            // No new push is given before this step, so a pending force that was not cleared would
            // double the velocity.
            kit.Step();
            EXPECT_NEAR(body->GetLinearVelocity().z, -expected, 1e-5f) << "applied only once";
        }
}

TEST(KitStep, TorqueAtAPositionSpinsAndKinematicBodiesIgnorePushes)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(), 6.0f);
    // Unit cube of 6 kg: inertia 1 about each axis.
    ExpectNear(body->GetMassSpaceInertia(), Vector3f(1.0f, 1.0f, 1.0f), 1e-5f);
    // The impulse acts 1 m along X from the centre: 6 / 6 kg gives 1 m/s upwards, and the moment
    // (1, 0, 0) x (0, 6, 0) = (0, 0, 6) over an inertia of 1 gives 6 rad/s about Z.
    ASSERT_TRUE(
        body->AddForceAtPosition(Vector3f(0.0f, 6.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), kForceModeImpulse));
    ExpectNear(body->GetLinearVelocity(), Vector3f(0.0f, 1.0f, 0.0f), 1e-5f);
    ExpectNear(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 6.0f), 1e-4f);

    Actor* kinematic = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(5.0f, 0.0f, 0.0f));
    kinematic->RaiseBodyFlag(kBodyKinematic);
    // The refusal is reported by the return value. A velocity change ignores mass, so a push that
    // got through would show plainly in the position after the steps.
    EXPECT_FALSE(kinematic->AddForce(Vector3f(0.0f, 100.0f, 0.0f), kForceModeVelocityChange));
    kit.Step(5);
    ExpectNear(kinematic->GetGlobalPose().position, Vector3f(5.0f, 0.0f, 0.0f), 0.0f);
}

TEST(KitStep, DragAboveOnePerStepStopsTheBodyInsteadOfReversingIt)
{
    struct Case
    {
        float drag;
        float speedAfterOneStep;
    };
    // v <- v * max(0, 1 - drag * dt) with dt = 0.02.
    const Case cases[] = {{0.0f, 10.0f}, {5.0f, 9.0f}, {15.0f, 7.0f}, {60.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag);
        KitScene kit;
        kit.scene().SetGravity(Vector3f());
        Actor* body = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f());
        ASSERT_TRUE(body->SetLinearDamping(c.drag));
        ASSERT_TRUE(body->SetAngularDamping(c.drag));
        body->SetLinearVelocity(Vector3f(10.0f, 0.0f, 0.0f));
        // 5 rad/s stays below the default limit of 7, so damping alone decides the result. It is
        // half the linear speed, hence the halved expectation below.
        body->SetAngularVelocity(Vector3f(0.0f, 5.0f, 0.0f));
        kit.Step();
        EXPECT_NEAR(body->GetLinearVelocity().x, c.speedAfterOneStep, 1e-4f);
        EXPECT_NEAR(body->GetAngularVelocity().y, c.speedAfterOneStep / 2.0f, 1e-4f);
        // The tolerance above would let a tiny negative speed through; this does not.
        EXPECT_GE(body->GetLinearVelocity().x, 0.0f);
    }
}

// Gives two balls the same 50 rad/s: one keeps the default limit of 7, the other has its own limit
// of 100. The speed is cut by the step, so it is read after one.
TEST(KitStep, AngularSpeedIsLimitedPerBodyOrBySceneDefault)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    Actor* limited = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f());
    Actor* free = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(free->SetMaxAngularVelocity(100.0f));
    // Without damping the free ball must keep its 50 rad/s to within 1e-3; any drag would be
    // mistaken for a limit.
    ASSERT_TRUE(free->SetAngularDamping(0.0f));
    EXPECT_EQ(limited->GetMaxAngularVelocity(), 7.0f);
    limited->SetAngularVelocity(Vector3f(0.0f, 50.0f, 0.0f));
    free->SetAngularVelocity(Vector3f(0.0f, 50.0f, 0.0f));
    kit.Step();
    EXPECT_NEAR(limited->GetAngularVelocity().y, 7.0f, 1e-4f);
    EXPECT_NEAR(free->GetAngularVelocity().y, 50.0f, 1e-3f);
}

TEST(KitStep, FrozenAxesKeepTheirPositionAndRotation)
{
    KitScene kit;
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 5.0f, 0.0f));
    body->RaiseBodyFlag(kBodyFreezePositionY | kBodyFreezeRotationX | kBodyFreezeRotationY |
                        kBodyFreezeRotationZ);
    // The point lies (0, 0.5, 0.5) from the centre, so the moment is (-5, 5, -5) and tries to turn
    // the body about all three frozen axes. The Y part of the impulse, like gravity, pulls at the
    // frozen position.
    body->AddForceAtPosition(Vector3f(10.0f, 10.0f, 0.0f), Vector3f(0.0f, 5.5f, 0.5f), kForceModeImpulse);
    kit.Step(20);
    // An exact match: motion along a frozen axis is dropped altogether, not corrected afterwards.
    // X is left free and must move.
    EXPECT_EQ(body->GetGlobalPose().position.y, 5.0f);
    EXPECT_GT(body->GetGlobalPose().position.x, 1.0f);
    const Quaternionf rotation = body->GetGlobalPose().rotation;
    // A quaternion and its negative are the same rotation, hence the absolute value. As w is the
    // cosine of half the angle, 1e-6 still lets a turn of about 0.003 rad pass.
    EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-6f);
    EXPECT_TRUE(body->ReadBodyFlag(kBodyFreezePositionY));
    EXPECT_FALSE(body->ReadBodyFlag(kBodyFreezePositionX));
}

TEST(KitStep, KinematicTargetsPushBodiesWhileTeleportsDoNot)
{
    for (bool move : {true, false})
    {
        SCOPED_TRACE(move ? "move" : "teleport");
        KitScene kit;
        kit.scene().SetGravity(Vector3f());
        Actor* pusher = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(-1.2f, 0.0f, 0.0f));
        pusher->RaiseBodyFlag(kBodyKinematic);
        Actor* ball = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f(0.0f, 0.0f, 0.0f));
        const Vector3f target(-0.5f, 0.0f, 0.0f);
        if (move)
            ASSERT_TRUE(pusher->MoveGlobalPosition(target));
        else
            ASSERT_TRUE(pusher->SetGlobalPosition(target));
        // A target is reached at the end of the next step, a teleport at once.
        EXPECT_NEAR(pusher->GetGlobalPose().position.x, move ? -1.2f : -0.5f, 1e-6f);
        kit.Step();
        EXPECT_NEAR(pusher->GetGlobalPose().position.x, -0.5f, 1e-5f);
        if (move)
        {
            // Covering 0.7 m in one step of 0.02 s makes 35 m/s, the speed the contact sees.
            EXPECT_NEAR(pusher->GetLinearVelocity().x, 0.7f / kStep, 1e-3f);
            // The target was used up by the first step. These three give the contact time to push
            // the ball, while the box must stand still again.
            kit.Step(3);
            EXPECT_GT(ball->GetLinearVelocity().x, 1.0f) << "the moving kinematic body pushes";
            EXPECT_EQ(pusher->GetLinearVelocity().x, 0.0f) << "no target, no motion";
        }
        else
        {
            EXPECT_EQ(pusher->GetLinearVelocity().x, 0.0f);
            kit.Step(3);
            EXPECT_LT(ball->GetLinearVelocity().x, 1.0f) << "a teleport carries no velocity";
        }
        EXPECT_NEAR(pusher->GetGlobalPose().position.x, -0.5f, 1e-5f);
    }
}

TEST(KitStep, ZeroStepRefreshesBoundsWithoutMovingAnything)
{
    KitScene kit;
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 5.0f, 0.0f));
    box->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    // An ordinary step first, so that the body has a falling speed as well; the zero step must
    // neither apply it nor change it.
    kit.Step();
    const Pose before = box->GetGlobalPose();
    const Vector3f velocity = box->GetLinearVelocity();
    // A teleport far away, then a zero step: the ray finds the body at its new place.
    ASSERT_TRUE(box->SetGlobalPosition(Vector3f(100.0f, before.position.y, 0.0f)));
    ASSERT_TRUE(kit.scene().Simulate(0.0f));
    EXPECT_EQ(box->GetGlobalPose().position.x, 100.0f);
    EXPECT_EQ(box->GetGlobalPose().position.y, before.position.y);
    ExpectNear(box->GetLinearVelocity(), velocity, 0.0f);
    QueryHit hit;
    // Without refreshed bounds the query would still look for the box near x = 0.02 and miss it at
    // 100.
    EXPECT_TRUE(kit.scene().RaycastClosest(Vector3f(100.0f, 20.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                           0xFFFFFFFFu, hit));
    EXPECT_TRUE(kit.recorder.lines.empty());
}

TEST(KitStep, GravityChangeReachesSleepingBodies)
{
    KitScene kit;
    kit.Ground();
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 0.5f, 0.0f));
    kit.Step(100);
    ASSERT_TRUE(box->IsSleeping());
    kit.scene().SetGravity(Vector3f(0.0f, 9.81f, 0.0f));
    // Checked before any step: the change of gravity itself wakes the body, which would otherwise
    // stay asleep on the ground.
    EXPECT_FALSE(box->IsSleeping());
    // 20 steps are 0.4 s; under 9.81 upwards the box rises about 0.8 m, from 0.5 to roughly 1.3.
    kit.Step(20);
    EXPECT_GT(box->GetGlobalPose().position.y, 1.0f);
}

// Both balls drift at 0.5 m/s. That is above the default threshold of 0.15 and below the 1.0 set
// on the second, so just the second may fall asleep while moving.
TEST(KitStep, SleepThresholdsDecideWhenAMovingBodySleeps)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    Actor* slow = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f());
    Actor* eager = kit.Dynamic({KitScene::Ball(0.5f)}, Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(eager->SetSleepLinearVelocity(1.0f));
    EXPECT_NEAR(slow->GetSleepLinearVelocity(), 0.15f, 1e-6f);
    slow->SetLinearVelocity(Vector3f(0.5f, 0.0f, 0.0f));
    eager->SetLinearVelocity(Vector3f(0.5f, 0.0f, 0.0f));
    // The wake counter of 0.4 s runs out after 20 steps below the threshold.
    kit.Step(25);
    EXPECT_FALSE(slow->IsSleeping());
    EXPECT_TRUE(eager->IsSleeping());
    // Falling asleep also clears the velocity, so a body woken later does not resume its old
    // drift.
    EXPECT_EQ(eager->GetLinearVelocity().x, 0.0f);
    eager->WakeUp(0.4f);
    EXPECT_FALSE(eager->IsSleeping());
}

TEST(KitStep, ContinuousCollisionStopsFastBodiesAtThinWallsOfCollidingLayersOnly)
{
    struct Case
    {
        bool continuous;
        bool wallCollides;
        bool stopped;
    };
    // At 200 m/s the ball covers 4 m a step and goes from x = 4 to 8, past a wall that spans 4.95
    // to 5.05. A plain step therefore has no overlap to find. The last case keeps the sweep on but
    // turns the pair of groups off, and the ball must pass.
    const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "continuous " << c.continuous << " colliding " << c.wallCollides);
        KitScene kit;
        kit.scene().SetGravity(Vector3f());
        // Set in both directions, so the case without the sweep does not rest on a default.
        kit.sdk().SetParameter(kContinuousCollision, c.continuous ? 1.0f : 0.0f);
        ShapeDescription wall = KitScene::Box(Vector3f(0.05f, 2.0f, 2.0f));
        wall.group = 4;
        kit.Static(wall, Vector3f(5.0f, 0.0f, 0.0f));
        kit.scene().SetGroupCollision(0, 4, c.wallCollides);
        ShapeDescription bullet = KitScene::Ball(0.1f);
        // The scale stays on in all cases, so the first one shows that it does nothing while the
        // parameter is off.
        bullet.continuousScale = 0.5f;
        Actor* body = kit.Dynamic({bullet}, Vector3f());
        body->SetLinearVelocity(Vector3f(200.0f, 0.0f, 0.0f));
        kit.Step(5);
        EXPECT_EQ(body->GetGlobalPose().position.x < 5.0f, c.stopped) << body->GetGlobalPose().position.x;
    }
}

// A small box (0.1 a side) flying at 50 m/s (1 m a step of 0.02 s) at a wall 0.02 thick: its skeleton
// (the box at half size, 8 corners and 12 faces in the shape's frame) gives it a swept sphere of 0.025
// about its centre of mass, which stops it at the wall; a skeleton that leaves the centre outside gives none.
TEST(KitStep, AContinuousCollisionSkeletonStopsAFastSmallBodyAtAThinWall)
{
    // Two triangles a side, as indices into the points made by the lambda below. An index is 4 for
    // negative x, plus 2 for positive y, plus 1 for positive z; changing the order of its loops
    // would break this table.
    const uint32_t boxFaces[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                 4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    const auto corners = [](float half, float shift)
    {
        std::vector<Vector3f> points;
        for (float x : {half, -half})
            for (float y : {-half, half})
                for (float z : {-half, half})
                    points.push_back(Vector3f(x + shift, y, z));
        return points;
    };
    struct Case
    {
        const char* name;
        bool skeleton;
        float shift; // the skeleton's offset along X in the shape's frame
        bool stopped;
    };
    // In the last case the points span x from 0.175 to 0.225, which leaves the centre of mass at 0
    // outside. The box then flies through as if it had no skeleton.
    const Case cases[] = {
        {"no skeleton", false, 0.0f, false},
        {"a skeleton at half size", true, 0.0f, true},
        {"a skeleton beside the centre of mass", true, 0.2f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitScene kit;
        kit.scene().SetGravity(Vector3f());
        kit.sdk().SetParameter(kContinuousCollision, 1.0f);
        kit.Static(KitScene::Box(Vector3f(0.01f, 2.0f, 2.0f)), Vector3f(5.0f, 0.0f, 0.0f));
        const std::vector<Vector3f> points = corners(0.025f, c.shift);
        CCDSkeleton* skeleton = CreateCCDSkeleton(points.data(), 8, boxFaces, 12);
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->GetTriangleCount(), 12u);
        ShapeDescription box = KitScene::Box(Vector3f(0.05f, 0.05f, 0.05f));
        box.ccdSkeleton = c.skeleton ? skeleton : nullptr;
        // Starting at 0.3 and moving 1 m a step, the box stands at 4.3 and then 5.3, so no plain
        // step overlaps the wall from 4.99 to 5.01.
        Actor* body = kit.Dynamic({box}, Vector3f(0.3f, 0.0f, 0.0f));
        EXPECT_EQ(body->GetShape(0)->GetCCDSkeleton(), box.ccdSkeleton);
        body->SetLinearVelocity(Vector3f(50.0f, 0.0f, 0.0f));
        kit.Step(10);
        const float x = body->GetGlobalPose().position.x;
        EXPECT_EQ(x < 5.0f, c.stopped) << x;
        if (c.stopped)
        {
            // Rules out a body that merely stopped at the step before, at 4.3, or was thrown back.
            EXPECT_GT(x, 4.85f) << "it reached the wall";
        }
        // The actor goes first, because its shape refers to the skeleton until then.
        kit.scene().ReleaseActor(*body);
        ReleaseCCDSkeleton(*skeleton);
    }
    // Refused: no triangles, a point that is not finite, an index past the points.
    std::vector<Vector3f> points = corners(0.025f, 0.0f);
    // Eight points allow the indices 0 to 7, so 8 is the first one out of range.
    const uint32_t pastTheEnd[] = {0, 1, 8};
    EXPECT_EQ(CreateCCDSkeleton(points.data(), 8, boxFaces, 0), nullptr);
    EXPECT_EQ(CreateCCDSkeleton(points.data(), 8, pastTheEnd, 1), nullptr);
    // Done last, since the calls above need good points to be refused for their own reason.
    points[3].y = std::nanf("");
    EXPECT_EQ(CreateCCDSkeleton(points.data(), 8, boxFaces, 12), nullptr);
}

TEST(KitStep, MovingTheCentreOfMassKeepsTheActorPoseAndChangesHowItSpins)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(1.0f, 2.0f, 3.0f));
    // Any damping would leave the body short of the half turn expected below.
    ASSERT_TRUE(body->SetAngularDamping(0.0f));
    ASSERT_TRUE(body->SetMassLocalPosition(Vector3f(0.0f, -1.0f, 0.0f)));
    ExpectNear(body->GetGlobalPose().position, Vector3f(1.0f, 2.0f, 3.0f), 1e-6f);
    ExpectNear(body->GetMassGlobalPosition(), Vector3f(1.0f, 1.0f, 3.0f), 1e-6f);
    // Spinning about the centre of mass swings the actor's origin around it.
    body->SetAngularVelocity(Vector3f(0.0f, 0.0f, 3.14159265f));
    // 50 steps are 1 s, half a turn at pi rad/s. The origin starts 1 m above the centre of mass at
    // y = 1 and ends 1 m below it, at y = 0.
    kit.Step(50);
    ExpectNear(body->GetGlobalPose().position, Vector3f(1.0f, 0.0f, 3.0f), 0.02f);
    ExpectNear(body->GetMassGlobalPosition(), Vector3f(1.0f, 1.0f, 3.0f), 1e-4f);
    QueryHit hit;
    // Shot upwards from below: the box now centred at y = 0 is met at -0.5, while at its old place
    // it would be met at 1.5.
    ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(1.0f, -5.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f), 10.0f,
                                           0xFFFFFFFFu, hit));
    EXPECT_NEAR(hit.point.y, -0.5f, 0.02f) << "the shape turned with the actor";
}

// Saves a falling body, builds a new actor from the saved data in a second scene, then does the
// same with a sleeping one back in the first. The pose is not taken from the saved body here, so
// it is passed in the actor description.
TEST(KitStep, ABodyMovedToAnotherSceneKeepsItsState)
{
    KitScene kit;
    Scene& parked = *kit.sdk().CreateScene();
    Actor* body = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 5.0f, 0.0f), 2.0f);
    body->SetLinearDamping(0.5f);
    body->SetMassLocalPosition(Vector3f(0.0f, 0.1f, 0.0f));
    body->RaiseBodyFlag(kBodyFreezeRotationX);
    kit.Step(10);
    BodyDescription saved;
    ASSERT_TRUE(body->SaveBody(saved));
    // No shapes are added: the saved mass and inertia take the place of those otherwise worked out
    // from shapes.
    ActorDescription description;
    description.globalPose = body->GetGlobalPose();
    description.body = &saved;
    Actor* moved = parked.CreateActor(description);
    ASSERT_NE(moved, nullptr) << "a saved body needs no shapes";
    ExpectNear(moved->GetLinearVelocity(), body->GetLinearVelocity(), 0.0f);
    ExpectNear(moved->GetMassLocalPose().position, Vector3f(0.0f, 0.1f, 0.0f), 1e-6f);
    ExpectNear(moved->GetMassSpaceInertia(), body->GetMassSpaceInertia(), 0.0f);
    EXPECT_EQ(moved->GetMass(), 2.0f);
    EXPECT_EQ(moved->GetLinearDamping(), 0.5f);
    EXPECT_TRUE(moved->ReadBodyFlag(kBodyFreezeRotationX));
    EXPECT_FALSE(moved->IsSleeping());
    kit.scene().ReleaseActor(*body);

    moved->PutToSleep();
    ASSERT_TRUE(moved->SaveBody(saved));
    description.body = &saved;
    EXPECT_TRUE(kit.scene().CreateActor(description)->IsSleeping()) << "a sleeping body comes back asleep";
}

TEST(KitStep, ShapesPosedInsideTheirActorsCollideWhereTheyAre)
{
    KitScene kit;
    Actor* ground = kit.Static(KitScene::Box(Vector3f(5.0f, 0.5f, 5.0f)), Vector3f());
    // Moves the shape and not the actor, which puts the top of the ground at y = 0 while the actor
    // stays at the origin.
    ASSERT_TRUE(ground->GetShape(0)->SetGlobalPose(Pose{Vector3f(0.0f, -0.5f, 0.0f), Quaternionf()}));
    ExpectNear(ground->GetGlobalPose().position, Vector3f(), 0.0f);
    // A capsule turned to lie along X comes to rest on its side.
    ShapeDescription capsule;
    capsule.type = kShapeCapsule;
    capsule.radius = 0.25f;
    capsule.height = 1.0f;
    capsule.localPose.rotation = AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.5707963f);
    Actor* log = kit.Dynamic({capsule}, Vector3f(0.0f, 1.0f, 0.0f));
    kit.Step(100);
    EXPECT_NEAR(log->GetGlobalPose().position.y, 0.25f, 0.01f);
    Vector3f low, high;
    log->GetShape(0)->GetWorldBounds(low, high);
    // The height is the straight part between the caps, so the length is 1 + 2 * 0.25 = 1.5.
    // Bounds that ignored the shape's own rotation would give 0.5.
    EXPECT_NEAR(high.x - low.x, 1.5f, 0.02f);
}

// A shape moved inside its actor, again and again (a collider posed from its transform every frame):
// rays find it where it went and not where it was, for a shape of several and for a lone shape that
// leaves the centre of mass, moves on off it and comes back onto it.
TEST(KitStep, ShapesMovedInsideTheirActorsAreHitWhereTheyWent)
{
    struct Case
    {
        const char* what;
        int shapes;
        std::vector<float> offsets; // the moved shape's x in the actor, one after the other
    };
    const Case cases[] = {
        {"one of two", 2, {1.0f, 2.5f, -3.0f, 1.0f}},
        {"a lone shape", 1, {2.0f, -2.0f, 3.0f, 0.0f, 1.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitScene kit;
        kit.scene().SetGravity(Vector3f());
        std::vector<ShapeDescription> shapes;
        for (int i = 0; i < c.shapes; ++i)
            shapes.push_back(KitScene::Box(Vector3f(0.25f, 0.25f, 0.25f)));
        // The others stay far off along z, out of the rays' way.
        for (int i = 1; i < c.shapes; ++i)
            shapes[i].localPose.position = Vector3f(0.0f, 0.0f, 4.0f * i);
        Actor* actor = kit.Dynamic(shapes, Vector3f(0.0f, 0.0f, 0.0f));
        ASSERT_NE(actor, nullptr);
        Shape* moved = actor->GetShape(0);
        float previous = 0.0f;
        for (float x : c.offsets)
        {
            SCOPED_TRACE(x);
            ASSERT_TRUE(moved->SetLocalPose(Pose{Vector3f(x, 0.0f, 0.0f), Quaternionf()}));
            QueryHit hit;
            // No step runs between the move and the ray, so the query has to see the new pose at
            // once.
            ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(x, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                                   20.0f, 0xffffffffu, hit));
            EXPECT_EQ(hit.shape, moved);
            EXPECT_NEAR(hit.point.y, 0.25f, 1e-4f);
            // The shape reaches 0.25 to either side, so after a short move it could still lie
            // under the old ray; the check is made just for moves that clear it.
            if (std::fabs(x - previous) > 0.5f)
            {
                EXPECT_FALSE(kit.scene().RaycastAny(Vector3f(previous, 10.0f, 0.0f),
                                                    Vector3f(0.0f, -1.0f, 0.0f), 20.0f, 0xffffffffu));
            }
            previous = x;
        }
        // And it collides there: a ball dropped onto the last place stops on it.
        kit.scene().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        // Kinematic, so that gravity moves the ball and not the target. The ball comes to rest at
        // 0.25 + 0.2 = 0.45.
        actor->RaiseBodyFlag(kBodyKinematic);
        Actor* ball = kit.Dynamic({KitScene::Ball(0.2f)}, Vector3f(previous, 1.5f, 0.0f));
        kit.Step(100);
        EXPECT_NEAR(ball->GetGlobalPose().position.y, 0.45f, 0.02f);
    }
}

TEST(KitStep, MassFromShapesSpreadsOverVolumeAndSkipsTriggers)
{
    KitScene kit;
    ShapeDescription small = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f));
    small.localPose.position = Vector3f(-1.0f, 0.0f, 0.0f);
    ShapeDescription large = KitScene::Box(Vector3f(1.0f, 0.5f, 0.5f));
    large.localPose.position = Vector3f(2.0f, 0.0f, 0.0f);
    ShapeDescription trigger = KitScene::Box(Vector3f(5.0f, 5.0f, 5.0f));
    trigger.flags = kShapeTrigger;
    trigger.localPose.position = Vector3f(0.0f, 10.0f, 0.0f);
    Actor* body = kit.Dynamic({small, large, trigger}, Vector3f(), 3.0f);
    ASSERT_NE(body, nullptr);
    // Volumes 1 and 2: masses 1 and 2 at x = -1 and x = 2.
    EXPECT_NEAR(body->GetMass(), 3.0f, 1e-6f);
    // The centre is the average weighted by mass: (1 * -1 + 2 * 2) / 3 = 1. The trigger, with a
    // volume of 1000, would pull it far up if it counted.
    ExpectNear(body->GetMassLocalPose().position, Vector3f(1.0f, 0.0f, 0.0f), 1e-5f);
    // A density of 2 over the solid volume of 3 gives 6 kg; the zero total mass leaves the density
    // to decide.
    ASSERT_TRUE(body->UpdateMassFromShapes(2.0f, 0.0f));
    EXPECT_NEAR(body->GetMass(), 6.0f, 1e-5f);
    ExpectNear(body->GetMassGlobalPosition(), Vector3f(1.0f, 0.0f, 0.0f), 1e-5f);

    // The capture has to exist before the failing call to hold its message.
    LogCapture log;
    EXPECT_EQ(kit.Dynamic({trigger}, Vector3f(), 3.0f), nullptr) << "no solid shape to take the inertia from";
    EXPECT_TRUE(log.Contains("a body without inertia needs a solid shape"));
}

// A caller may skip writing poses back when the scene says no body is awake after a step: the count must
// follow waking, sleeping and kinematic bodies, and be unknown where it cannot be trusted.
TEST(KitStep, TheAwakeCountAfterASimulateFollowsSleepAndIsUnknownWithoutAStepOrWithJoints)
{
    KitScene kit;
    kit.Ground();
    Actor* a = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(-2.0f, 0.5f, 0.0f));
    Actor* b = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(2.0f, 0.5f, 0.0f));
    Actor* mover = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 5.0f, 0.0f));
    ASSERT_TRUE(a && b && mover);
    mover->RaiseBodyFlag(kBodyKinematic);
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), -1) << "before any step";
    kit.Step();
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), 2) << "two resting bodies, a still kinematic";
    kit.Step(200);
    ASSERT_TRUE(a->IsSleeping() && b->IsSleeping());
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), 0);
    // Wakes one of the two sleeping boxes. The other is apart from it and stays asleep, so the
    // count is 1 and not 2.
    b->AddForce(Vector3f(0.0f, 3.0f, 0.0f), kForceModeImpulse);
    kit.Step();
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), 1) << "a pushed body wakes";
    // The pushed box is still awake, so the moving kinematic body brings the count to 2. Without a
    // target it was not counted.
    mover->MoveGlobalPosition(Vector3f(0.0f, 6.0f, 0.0f));
    kit.Step();
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), 2) << "and a kinematic body moved to a target";
    kit.scene().Simulate(0.0f);
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), -1) << "a zero step moves nothing";
    // Long enough for the pushed box to settle and sleep again, and for the kinematic body to be
    // still.
    kit.Step(300);
    ASSERT_TRUE(a->IsSleeping() && b->IsSleeping());
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), 0);
    JointDescription joint;
    joint.type = kJointFixed;
    joint.actors[0] = a;
    ASSERT_NE(CreateJoint(kit.scene(), joint), nullptr);
    kit.Step();
    // With a joint in the scene the count is given as unknown, whatever the bodies are doing, so a
    // caller has to write the poses back.
    EXPECT_EQ(kit.scene().GetAwakeBodyCountAfterSimulate(), -1) << "a breaking joint wakes bodies late";
}

// The step's stages pass sleeping bodies over on the body alone; a sleeping body made kinematic wakes
// nothing, yet its targets must be reached, and made simulated again it must fall.
TEST(KitStep, ASleepingBodyMadeKinematicFollowsItsTargetsAndFallsWhenReleased)
{
    KitScene kit;
    kit.Ground();
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 0.5f, 0.0f));
    ASSERT_NE(box, nullptr);
    kit.Step(100);
    ASSERT_TRUE(box->IsSleeping());
    box->RaiseBodyFlag(kBodyKinematic);
    // The body was asleep when it became kinematic, so a step that went by the sleep state alone
    // would leave it at 0.5.
    box->MoveGlobalPosition(Vector3f(0.0f, 3.0f, 0.0f));
    kit.Step();
    EXPECT_NEAR(box->GetGlobalPose().position.y, 3.0f, 1e-4f);
    kit.Step(5);
    EXPECT_NEAR(box->GetGlobalPose().position.y, 3.0f, 1e-4f) << "no target: it stays";
    // Clearing the flag has to bring the body back into the simulation; left asleep it would hang
    // at y = 3. The fall of 2.5 m takes about 0.71 s of the 2 s that follow.
    box->ClearBodyFlag(kBodyKinematic);
    kit.Step(100);
    EXPECT_NEAR(box->GetGlobalPose().position.y, 0.5f, 0.01f);
}

} // namespace
} // namespace PhysicsKitTest
