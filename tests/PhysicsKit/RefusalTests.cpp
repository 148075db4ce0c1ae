// Refused input: non-finite values, masses of 0 or less, negative drag and bad groups change nothing
// and log one line each.
#include <functional>
#include <limits>

#include "KitTestScene.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsKitTest
{
namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Everything a refused call could have changed, read back through the public calls.
struct Snapshot
{
    // Reads the shape values from shape 0, so the actor needs at least one shape. All values are
    // copies, which later calls on the actor can't alter.
    explicit Snapshot(const Scene& scene, const Actor& actor)
        : gravity(scene.GetGravity()), pose(actor.GetGlobalPose()), massPose(actor.GetMassLocalPose()),
          velocity(actor.GetLinearVelocity()), spin(actor.GetAngularVelocity()),
          inertia(actor.GetMassSpaceInertia()), mass(actor.GetMass()), drag(actor.GetLinearDamping()),
          angularDrag(actor.GetAngularDamping()), maxSpin(actor.GetMaxAngularVelocity()),
          sleep(actor.GetSleepLinearVelocity()), shapePose(actor.GetShape(0)->GetLocalPose()),
          size(actor.GetShape(0)->GetHalfExtents()), group(actor.GetShape(0)->GetGroup())
    {
    }

    // Compares exactly, with no tolerance, so even a tiny change fails. A NaN that got through
    // fails as well, because it is not equal to anything.
    void ExpectSame(const Snapshot& other) const
    {
        ExpectNear(gravity, other.gravity, 0.0f);
        ExpectNear(pose.position, other.pose.position, 0.0f);
        EXPECT_EQ(pose.rotation, other.pose.rotation);
        ExpectNear(massPose.position, other.massPose.position, 0.0f);
        EXPECT_EQ(massPose.rotation, other.massPose.rotation);
        ExpectNear(velocity, other.velocity, 0.0f);
        ExpectNear(spin, other.spin, 0.0f);
        ExpectNear(inertia, other.inertia, 0.0f);
        EXPECT_EQ(mass, other.mass);
        EXPECT_EQ(drag, other.drag);
        EXPECT_EQ(angularDrag, other.angularDrag);
        EXPECT_EQ(maxSpin, other.maxSpin);
        EXPECT_EQ(sleep, other.sleep);
        ExpectNear(shapePose.position, other.shapePose.position, 0.0f);
        ExpectNear(size, other.size, 0.0f);
        EXPECT_EQ(group, other.group);
    }

    Vector3f gravity;
    Pose pose, massPose;
    Vector3f velocity, spin, inertia;
    float mass, drag, angularDrag, maxSpin, sleep;
    Pose shapePose;
    Vector3f size;
    uint16_t group;
};

TEST(KitRefusals, BadValuesAreRefusedWithOneLogLineAndChangeNothing)
{
    KitScene kit;
    // Position, mass and velocity are set to values of their own, so a refused call that reset one
    // of them to a plain zero would be noticed.
    Actor* actor = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(1.0f, 2.0f, 3.0f), 2.0f);
    actor->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    Scene& scene = kit.scene();
    Shape& shape = *actor->GetShape(0);

    // Passes one bad value to one call and returns what that call answered, so a single loop can
    // check them all.
    typedef std::function<bool(float)> Setter;
    // Each entry spoils a single component and leaves the rest valid, and the component differs
    // between entries: y for gravity and spin, z for the position, x for many others. The lambdas
    // refer to the scene, actor and shape above and must not outlive them.
    const std::vector<std::pair<const char*, Setter>> setters = {
        {"gravity", [&](float v) { return scene.SetGravity(Vector3f(0.0f, v, 0.0f)); }},
        {"pose",
         [&](float v) {
             return actor->SetGlobalPose(Pose{Vector3f(v, 0.0f, 0.0f), Quaternionf()});
         }},
        {"rotation", [&](float v) { return actor->SetGlobalRotation(Quaternionf(v, 0.0f, 0.0f, 1.0f)); }},
        {"position", [&](float v) { return actor->SetGlobalPosition(Vector3f(0.0f, 0.0f, v)); }},
        {"move", [&](float v) { return actor->MoveGlobalPosition(Vector3f(v, 0.0f, 0.0f)); }},
        {"velocity", [&](float v) { return actor->SetLinearVelocity(Vector3f(v, 0.0f, 0.0f)); }},
        {"spin", [&](float v) { return actor->SetAngularVelocity(Vector3f(0.0f, v, 0.0f)); }},
        {"force", [&](float v) { return actor->AddForce(Vector3f(v, 0.0f, 0.0f), kForceModeImpulse); }},
        {"local force",
         [&](float v) { return actor->AddLocalForce(Vector3f(v, 0.0f, 0.0f), kForceModeImpulse); }},
        {"torque",
         [&](float v) { return actor->AddTorque(Vector3f(v, 0.0f, 0.0f), kForceModeVelocityChange); }},
        {"force at",
         [&](float v)
         {
             // Here the force itself is fine and only the point where it acts is bad, so the
             // position needs its own check.
             return actor->AddForceAtPosition(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(v, 0.0f, 0.0f),
                                              kForceModeImpulse);
         }},
        {"mass", [&](float v) { return actor->SetMass(v); }},
        {"inertia", [&](float v) { return actor->SetMassSpaceInertia(Vector3f(v, 1.0f, 1.0f)); }},
        {"centre", [&](float v) { return actor->SetMassLocalPosition(Vector3f(v, 0.0f, 0.0f)); }},
        {"drag", [&](float v) { return actor->SetLinearDamping(v); }},
        {"angular drag", [&](float v) { return actor->SetAngularDamping(v); }},
        {"max spin", [&](float v) { return actor->SetMaxAngularVelocity(v); }},
        {"sleep", [&](float v) { return actor->SetSleepLinearVelocity(v); }},
        {"shape pose",
         [&](float v) {
             // The rotation stays valid, so the refusal must come from the position.
             return shape.SetLocalPose(Pose{Vector3f(v, 0.0f, 0.0f), Quaternionf()});
         }},
        {"size", [&](float v) { return shape.SetHalfExtents(Vector3f(v, 1.0f, 1.0f)); }},
        {"step", [&](float v) { return scene.Simulate(v); }},
    };
    // Each call is tried with NaN and both infinities. NaN has to be tested for by itself: every
    // ordering comparison with it is false, so a check such as v < 0 lets it through.
    for (const auto& [name, set] : setters)
        for (float bad : {kNaN, kInf, -kInf})
        {
            SCOPED_TRACE(testing::Message() << name << " " << bad);
            // Taken anew for each value, so that one call which does change something fails once
            // and doesn't spoil the comparisons after it.
            const Snapshot before(scene, *actor);
            // A new capture for each call, so the count of 1 belongs to this call alone: a silent
            // refusal gives 0, and one reported at two levels gives 2.
            LogCapture log;
            EXPECT_FALSE(set(bad));
            EXPECT_EQ(log.Size(), 1u);
            // For the "step" entry this also shows that no time passed: a step of any length would
            // move the actor along x at its 1 m/s and let gravity change its velocity.
            Snapshot(scene, *actor).ExpectSame(before);
        }

    // Out-of-range values that are finite.
    const std::vector<std::pair<const char*, std::function<bool()>>> ranges = {
        {"zero mass", [&] { return actor->SetMass(0.0f); }},
        {"negative mass", [&] { return actor->SetMass(-1.0f); }},
        {"negative drag", [&] { return actor->SetLinearDamping(-0.5f); }},
        {"negative angular drag", [&] { return actor->SetAngularDamping(-0.5f); }},
        {"negative size", [&] { return shape.SetHalfExtents(Vector3f(-1.0f, 1.0f, 1.0f)); }},
        {"group 32", [&] { return shape.SetGroup(32); }},
        {"negative step", [&] { return scene.Simulate(-0.02f); }},
        {"no solver iterations", [&] { return actor->SetSolverIterationCount(0); }},
    };
    // The same checks as above: refused, one line logged, and nothing in the snapshot changed.
    for (const auto& [name, call] : ranges)
    {
        SCOPED_TRACE(name);
        const Snapshot before(scene, *actor);
        LogCapture log;
        EXPECT_FALSE(call());
        EXPECT_EQ(log.Size(), 1u);
        Snapshot(scene, *actor).ExpectSame(before);
    }
}

TEST(KitRefusals, ActorsWithUnusableDescriptionsAreNotMade)
{
    KitScene kit;
    struct Case
    {
        const char* name;
        // Gets both descriptions and changes one field in one of them; the parameter it leaves
        // alone has no name.
        std::function<void(ActorDescription&, BodyDescription&)> spoil;
    };
    // The bad field may be in the body, the actor's pose or one of its shapes, and each must stop
    // the whole actor from being made. A rotation of four zeros is finite but has no length, so it
    // can't be normalised into a rotation. Group 40 is past the last mask bit, 31.
    const Case cases[] = {
        {"zero mass without density", [](ActorDescription&, BodyDescription& b) { b.mass = 0.0f; }},
        {"negative mass", [](ActorDescription&, BodyDescription& b) { b.mass = -2.0f; }},
        {"negative drag", [](ActorDescription&, BodyDescription& b) { b.linearDamping = -1.0f; }},
        {"infinite velocity", [](ActorDescription&, BodyDescription& b) { b.linearVelocity.x = kInf; }},
        {"NaN pose", [](ActorDescription& a, BodyDescription&) { a.globalPose.position.y = kNaN; }},
        {"zero rotation",
         [](ActorDescription& a, BodyDescription&) { a.globalPose.rotation = Quaternionf(0, 0, 0, 0); }},
        {"NaN radius", [](ActorDescription& a, BodyDescription&) { a.shapes[0].radius = kNaN; }},
        {"shape group 40", [](ActorDescription& a, BodyDescription&) { a.shapes[0].group = 40; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both descriptions are built again for each case and are valid until spoiled, so the one
        // changed field is the only reason for the refusal.
        BodyDescription body;
        body.mass = 1.0f;
        ActorDescription actor;
        // The actor holds a pointer to the body, so what spoil changes in the body afterwards is
        // still seen by CreateActor.
        actor.body = &body;
        actor.shapes.push_back(KitScene::Ball(0.5f));
        // Must come after the ball is added, because some cases write to shapes[0].
        c.spoil(actor, body);
        LogCapture log;
        // A refused description gives a null pointer, so callers of CreateActor have to check the
        // result before they use it.
        EXPECT_EQ(kit.scene().CreateActor(actor), nullptr);
        EXPECT_EQ(log.Size(), 1u);
    }
    // All cases share one scene, so this also catches an actor that was added first and then
    // refused without being taken out.
    EXPECT_EQ(kit.scene().GetActorCount(), 0u);
}

} // namespace
} // namespace PhysicsKitTest
