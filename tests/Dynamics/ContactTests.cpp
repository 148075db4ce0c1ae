// Collision and trigger messages after the fixed step: both sides receive them, Enter before Stay,
// no flicker while resting, every Enter with its contact points, and immediate destruction refused
// while they are delivered.
#include "tests/Dynamics/DynamicsTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace
{
// The tests share one pattern: build a small scene, attach a ContactProbe to the objects of
// interest before the first step, step the physics, then read the message lines the probe gathered
// in m_Seen. Boxes are given by full size, so a ground 1 high centred at 0 has its top at y = 0.5.
class Contacts : public PhysicsTest
{
};

// Counts the lines that begin with the prefix. A shorter prefix covers more kinds: "OnCollision"
// matches Enter, Stay and Exit alike.
int CountStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    // rfind limited to position 0 can match only at the start of the line, so it serves as a
    // starts-with test. The cast lets callers compare with plain int literals.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Gives the position of the first line with this prefix, or lines.size() when there is none. That
// value sorts after every real position but must not be used as an index.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    return lines.size();
}
} // namespace

// The box starts with its underside at 2 - 0.5 = 1.5, one unit above the ground, so it falls
// before it lands.
TEST_F(Contacts, ALandingBodyAndTheGroundEachReceiveEnterOnceThenStayWithoutFlicker)
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    ContactProbe& groundProbe = AddProbe(ground);
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 2.0f, 0.0f));
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(box);
    ContactProbe& boxProbe = AddProbe(box);

    // Long enough for the fall and a good stretch of rest, in which a flickering contact would add
    // further Enter or Exit lines.
    StepPhysics(150);
    for (ContactProbe* probe : {&boxProbe, &groundProbe})
    {
        const std::vector<std::string>& seen = probe->m_Seen;
        // Fatal, because the next check prints seen.front().
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(CountStarting(seen, "OnCollisionEnter"), 1) << seen.front();
        EXPECT_EQ(CountStarting(seen, "OnCollisionExit"), 0) << "a resting pair never ends touching";
        EXPECT_LT(IndexOf(seen, "OnCollisionEnter"), IndexOf(seen, "OnCollisionStay"));
        const std::string& enter = seen[IndexOf(seen, "OnCollisionEnter")];
        // An Enter line without contact points would contain "points=0".
        EXPECT_EQ(enter.find("points=0"), std::string::npos) << enter;
    }
    EXPECT_NE(boxProbe.m_Seen[IndexOf(boxProbe.m_Seen, "OnCollisionEnter")].find("other=Ground"),
              std::string::npos);
    EXPECT_NE(groundProbe.m_Seen[IndexOf(groundProbe.m_Seen, "OnCollisionEnter")].find("other=Box"),
              std::string::npos);

    // Lifting the (sleeping) box away and waking it ends the touch on both sides.
    TransformOf(box).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    box.QueryComponent<Rigidbody>()->WakeUp();
    StepPhysics(2);
    // The earlier count was 0, so this one Exit comes from lifting the box.
    EXPECT_EQ(CountStarting(boxProbe.m_Seen, "OnCollisionExit"), 1);
    EXPECT_EQ(CountStarting(groundProbe.m_Seen, "OnCollisionExit"), 1);
}

// The box starts 0.2 above the ground's top and is already moving down at 3, so contact comes
// within a few steps.
TEST_F(Contacts, TheTwoSidesOfOneRecordSeeEachOtherAndTheBodysVelocity)
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    ContactProbe& groundProbe = AddProbe(ground);
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 1.2f, 0.0f));
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    Rigidbody& body = AddBody(box);
    body.SetVelocity(Vector3f(0.0f, -3.0f, 0.0f));
    ContactProbe& boxProbe = AddProbe(box);

    // Steps one at a time and stops at the first message, so m_LastCollision still describes the
    // first touch and the body's velocity is still the one left by that same step. Further steps
    // would change both.
    for (int i = 0; i < 30 && boxProbe.m_Seen.empty(); ++i)
        StepPhysics();
    ASSERT_FALSE(boxProbe.m_Seen.empty());
    ASSERT_FALSE(groundProbe.m_Seen.empty());
    const Collision& fromBox = boxProbe.m_LastCollision;
    const Collision& fromGround = groundProbe.m_LastCollision;
    // One record, delivered to its first side and then to its second.
    EXPECT_NE(fromBox.flipped, fromGround.flipped);
    // The flag tells which side the receiver is on: the box is entry 1 of the record when it is
    // flipped, otherwise entry 0.
    const int bodySide = fromBox.flipped ? 1 : 0;
    EXPECT_EQ(fromBox.rigidbodies[bodySide], &body);
    EXPECT_EQ(fromBox.rigidbodies[1 - bodySide], nullptr) << "the ground is static";
    // First minus second, read after the step's solve, with the static side counting as at rest.
    const Vector3f expected = bodySide == 0 ? body.GetVelocity() : -body.GetVelocity();
    EXPECT_NEAR(fromBox.relativeVelocity.y, expected.y, 1e-5f);
    // The value is not negated for the second side, so a receiver has to look at flipped to know
    // its direction.
    EXPECT_EQ(fromGround.relativeVelocity, fromBox.relativeVelocity) << "one record, the same value";
    ASSERT_FALSE(fromBox.contacts.empty());
    for (const ContactPoint& point : fromBox.contacts)
        EXPECT_NEAR(point.point.y, 0.5f, 0.1f);
}

// The ball must sink well below the trigger's underside at y = -0.5 so that both Enter and Exit
// have happened by the end.
TEST_F(Contacts, ATriggerTellsBothSidesOnEnterAndExitAndDoesNotStopTheBody)
{
    Quelt::GameObject& trigger = MakeObject("Trigger", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(trigger, Vector3f(4.0f, 1.0f, 4.0f)).SetIsTrigger(true);
    ContactProbe& triggerProbe = AddProbe(trigger);
    Quelt::GameObject& ball = MakeObject("Ball", Vector3f(0.0f, 2.0f, 0.0f));
    AddComponent(ball, ClassID(SphereCollider));
    AddBody(ball);
    ContactProbe& ballProbe = AddProbe(ball);

    StepPhysics(60);
    EXPECT_LT(TransformOf(ball).GetPosition().y, -2.0f) << "the ball fell through the trigger";
    EXPECT_EQ(CountStarting(triggerProbe.m_Seen, "OnTriggerEnter other=Ball"), 1);
    EXPECT_EQ(CountStarting(triggerProbe.m_Seen, "OnTriggerExit other=Ball"), 1);
    EXPECT_EQ(CountStarting(ballProbe.m_Seen, "OnTriggerEnter other=Trigger"), 1);
    EXPECT_EQ(CountStarting(ballProbe.m_Seen, "OnTriggerExit other=Trigger"), 1);
    // The short prefix rules out collision Enter, Stay and Exit in one check.
    EXPECT_EQ(CountStarting(ballProbe.m_Seen, "OnCollision"), 0);
}

// The box starts only 0.05 above the ground, so the ten steps are enough to bring about a contact
// message.
TEST_F(Contacts, ImmediateDestructionIsRefusedWhileMessagesAreDelivered)
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 1.05f, 0.0f));
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(box);
    ContactProbe& probe = AddProbe(box);
    // Makes the probe try to destroy the other object from inside its message.
    probe.m_DestroyOtherImmediately = true;
    // Taken before the steps, so the later lookup by ID shows whether the ground is still
    // registered.
    const int groundID = ground.GetInstanceID();

    LogCapture log;
    StepPhysics(10);
    ASSERT_FALSE(probe.m_Seen.empty());
    EXPECT_TRUE(
        log.Contains("Destroying object immediately is not permitted during physics trigger and contact "
                     "callbacks. You must use Destroy instead."));
    EXPECT_EQ(Object::IDToPointer(groundID), &ground);
    // The ban must not outlast the step, or later immediate destruction would be refused too.
    EXPECT_FALSE(GetDisableImmediateDestruction()) << "the ban ends with the delivery";
}

TEST_F(Contacts, LayersThatIgnoreEachOtherNeitherCollideNorReport)
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    ground.SetLayer(8);
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 2.0f, 0.0f));
    box.SetLayer(9);
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(box);
    ContactProbe& probe = AddProbe(box);
    // Set before the first step, so the pair never gets to touch.
    Physics().IgnoreCollision(8, 9, true);
    // Asked with the layers in the opposite order, as the setting belongs to the pair and not to a
    // direction.
    EXPECT_TRUE(Physics().GetIgnoreCollision(9, 8));

    StepPhysics(60);
    // Resting on the ground would leave the box at about y = 1, so a height below -1 means it
    // passed through.
    EXPECT_LT(TransformOf(box).GetPosition().y, -1.0f);
    EXPECT_TRUE(probe.m_Seen.empty());
    // Puts the pair back to colliding. The checks above are non-fatal, so this line is reached
    // even when one of them fails.
    Physics().IgnoreCollision(8, 9, false);
}

// The few real steps first give the box some messages, so the refreshes run on a pair already in
// contact, where a real step would add more.
TEST_F(Contacts, ARefreshWhilePausedMovesNothingAndSendsNothing)
{
    Quelt::GameObject& ground = MakeObject("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    AddBox(ground, Vector3f(20.0f, 1.0f, 20.0f));
    Quelt::GameObject& box = MakeObject("Box", Vector3f(0.0f, 1.0f, 0.0f)); // resting on the ground
    AddBox(box, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(box);
    ContactProbe& probe = AddProbe(box);
    StepPhysics(3);
    ASSERT_FALSE(probe.m_Seen.empty());
    const size_t seen = probe.m_Seen.size();
    const Vector3f at = TransformOf(box).GetPosition();
    for (int i = 0; i < 5; ++i)
        Physics().PhysicsRefreshWhenPaused();
    EXPECT_EQ(probe.m_Seen.size(), seen);
    // Exact equality: a refresh may not shift the box even by a rounding error.
    EXPECT_EQ(TransformOf(box).GetPosition(), at);
    // The next real step carries on from where the pause began.
    StepPhysics();
    // The touch goes on after the pause, so a single real step adds at least one more message.
    EXPECT_GT(probe.m_Seen.size(), seen);
}
