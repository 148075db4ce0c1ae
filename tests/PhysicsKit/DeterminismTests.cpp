// Determinism: one scene built twice in one process steps to the same poses and the same event order,
// and a hash of its poses after a fixed number of steps is pinned (x86-64 only).
#include "KitTestScene.h"

namespace PhysicsKitTest
{
namespace
{
struct SceneRun
{
    std::vector<std::string> events;
    std::vector<Pose> poses;
    uint64_t hash = 1469598103934665603ull;
};

// A pile of boxes, balls and a two-box compound on a ground, with a trigger zone and a kinematic sweeper.
SceneRun Simulate(int steps)
{
    KitScene kit;
    kit.Ground("ground", 2);
    ShapeDescription zone = KitScene::Box(Vector3f(1.5f, 1.0f, 1.5f), "zone");
    zone.flags = kShapeTrigger;
    kit.Static(zone, Vector3f(2.0f, 1.0f, 0.0f), "zone");
    std::vector<Actor*> bodies;
    for (int i = 0; i < 12; ++i)
    {
        const float x = -2.0f + 0.37f * (i % 4), z = -1.0f + 0.61f * (i / 4);
        const Vector3f position(x, 1.0f + 0.9f * i, z);
        bodies.push_back(i % 3 == 0 ? kit.Dynamic({KitScene::Ball(0.3f, "ball")}, position, 1.0f, "ball", 2)
                                    : kit.Dynamic({KitScene::Box(Vector3f(0.3f, 0.2f, 0.4f), "box")},
                                                  position, 1.0f + i, "box", 1));
    }
    ShapeDescription left = KitScene::Box(Vector3f(0.3f, 0.3f, 0.3f), "left");
    left.localPose.position = Vector3f(-0.5f, 0.0f, 0.0f);
    ShapeDescription right = KitScene::Ball(0.35f, "right");
    right.localPose.position = Vector3f(0.5f, 0.2f, 0.0f);
    bodies.push_back(kit.Dynamic({left, right}, Vector3f(1.0f, 4.0f, 0.5f), 2.0f, "pair", 2));
    Actor* sweeper = kit.Dynamic({KitScene::Box(Vector3f(0.2f, 0.5f, 3.0f), "sweeper")},
                                 Vector3f(-6.0f, 0.5f, 0.0f), 1.0f, "sweeper", 2);
    sweeper->RaiseBodyFlag(kBodyKinematic);
    bodies.push_back(sweeper);

    SceneRun run;
    for (int step = 0; step < steps; ++step)
    {
        if (step > 60)
            sweeper->MoveGlobalPosition(Vector3f(-6.0f + 0.05f * (step - 60), 0.5f, 0.0f));
        kit.Step();
    }
    run.events = kit.recorder.lines;
    for (Actor* body : bodies)
    {
        const Pose pose = body->GetGlobalPose();
        run.poses.push_back(pose);
        for (float value : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w})
            HashFloat(run.hash, value);
    }
    return run;
}

TEST(KitDeterminism, TwoFreshBuildsOfOneSceneStepAlike)
{
    const SceneRun first = Simulate(240);
    const SceneRun second = Simulate(240);
    ASSERT_FALSE(first.events.empty());
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.hash, second.hash);
    // The sweeper did push things about, so the poses say something.
    bool moved = false;
    for (const Pose& pose : first.poses)
        moved = moved || pose.position.x > 2.0f;
    EXPECT_TRUE(moved);
}

#if defined(__x86_64__)
// Regenerate on purpose when the kit's stepping changes: print the hash below and paste it in.
TEST(KitDeterminism, PoseHashAfterFixedStepsIsPinned)
{
    const SceneRun run = Simulate(240);
    EXPECT_EQ(run.hash, 0x5aa8ac4b085ff8abull) << std::hex << "hash 0x" << run.hash;
}
#endif

} // namespace
} // namespace PhysicsKitTest
