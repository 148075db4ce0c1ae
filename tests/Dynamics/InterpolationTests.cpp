// Between fixed steps the dynamic update moves the transforms of interpolated bodies to the midpoint
// of their last two step poses, and those of extrapolated bodies ahead along their velocity.
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class Interpolation : public PhysicsTest
{
protected:
    void TearDown() override
    {
        Physics().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        PhysicsTest::TearDown();
    }
};

// One frame of the player loop's physics: the due fixed steps, then the dynamic update.
void Frame(double time)
{
    TimeManager& clock = *GetTimeManager();
    clock.SetTime(time);
    bool first = true;
    while (clock.StepFixedTime())
    {
        if (first)
            Physics().PhysicsResetInterpolatedTransformPosition();
        first = false;
        Physics().PhysicsFixedUpdate();
    }
    Physics().PhysicsDynamicUpdate();
}
} // namespace

TEST_F(Interpolation, HalfWayBetweenStepsBodiesAreDrawnAtTheMidpointOrAheadAlongTheirVelocity)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    GetTimeManager()->ResetTime();
    Quelt::GameObject& smooth = MakeObject("Smooth", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(smooth, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& smoothBody = AddBody(smooth);
    smoothBody.SetInterpolation(Rigidbody::kInterpolate);
    Quelt::GameObject& ahead = MakeObject("Ahead", Vector3f(0.0f, 0.0f, 5.0f));
    AddBox(ahead, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& aheadBody = AddBody(ahead);
    aheadBody.SetInterpolation(Rigidbody::kExtrapolate);
    smoothBody.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    aheadBody.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));

    Frame(0.0);
    Frame(0.04);
    const float smoothX = smoothBody.GetPosition().x;
    const float aheadX = aheadBody.GetPosition().x;
    // The frame ends exactly on a step: an interpolated body is drawn at its pose before that step.
    EXPECT_NEAR(TransformOf(smooth).GetPosition().x, smoothX - 0.02f, 1e-5f);

    Frame(0.05); // half a step after the last one: no step, only the dynamic update
    EXPECT_EQ(smoothBody.GetPosition().x, smoothX);
    EXPECT_NEAR(TransformOf(smooth).GetPosition().x, smoothX - 0.01f, 1e-5f);
    EXPECT_NEAR(TransformOf(ahead).GetPosition().x, aheadX + 0.01f, 1e-5f);
}

TEST_F(Interpolation, ATeleportedBodyJumpsInsteadOfSliding)
{
    Physics().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    GetTimeManager()->ResetTime();
    Quelt::GameObject& object = MakeObject("Jumper", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(object, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(object);
    body.SetInterpolation(Rigidbody::kInterpolate);
    Frame(0.0);
    Frame(0.04);
    body.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Frame(0.05);
    EXPECT_NEAR(TransformOf(object).GetPosition().x, 0.0f, 1e-5f) << "left alone until the next step";
    Frame(0.06);
    EXPECT_NEAR(TransformOf(object).GetPosition().x, 10.0f, 1e-5f) << "the step writes the new place";
}
