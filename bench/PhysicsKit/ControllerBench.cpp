// Character controllers, one Move each per frame for 120 frames (0.1 along x and 0.05 down a frame).
//   - ControllerMoves: 200 controllers walking on open ground, where every Move makes exactly three
//     capsule sweeps (up by the step offset, along the motion, down by the rise and the fall) and one
//     probe ray (the face under the landing), against the same work in bare Bullet: for each move the
//     same three sweeps of the same grown capsule through the same world and one ray, and the capsule's
//     own object moved to where it ended. "x_bare" is the cost of the kit's passes over those bare
//     sweeps, like for like.
//   - ControllerField: the same 200 over a field of steps and ramps (boxes) and a mesh ramp (a wedge of
//     four triangles, 20 degrees up and down), where a Move makes three to a dozen sweeps as it slides;
//     "us_per_move" only.
// Each iteration builds the worlds afresh (untimed); the fastest run is kept. Counters: "us_per_move",
// "bare_us_per_move", "x_bare"; reported, never enforced.
#include "tests/PhysicsKit/KitCookingBytes.h"
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

namespace
{
constexpr int kControllers = 200;
constexpr int kFrames = 120;
constexpr float kRadius = 0.3f, kCylinder = 1.4f, kSkin = 0.08f, kStepOffset = 0.3f;

struct Block
{
    btVector3 centre, halfExtents;
    float tiltDegrees; // about z
};

// The ground, and (for the field) rows of 0.2 m steps and 30 degree ramps across the walking
// direction (+x).
std::vector<Block> Blocks(bool field)
{
    std::vector<Block> blocks;
    blocks.push_back(Block{btVector3(0, -0.5f, 0), btVector3(60, 0.5f, 60), 0});
    for (int i = 0; field && i < 10; ++i)
    {
        const float x = -20.0f + 4.0f * i;
        if (i % 2 == 0)
            blocks.push_back(Block{btVector3(x, 0.1f, 0), btVector3(1.0f, 0.1f, 40), 0});
        else
            blocks.push_back(Block{btVector3(x, 0.0f, 0), btVector3(1.5f, 0.05f, 40), 30});
    }
    return blocks;
}

// The wedge between the first step and the first box ramp: up 0.29 over 0.8 m, down again over 0.6 m,
// across the whole field.
struct ControllerBenchWedge
{
    std::vector<btVector3> points = {btVector3(-18.8f, 0, -40),    btVector3(-18.8f, 0, 40),
                                     btVector3(-18.0f, 0.29f, 40), btVector3(-18.0f, 0.29f, -40),
                                     btVector3(-17.4f, 0, 40),     btVector3(-17.4f, 0, -40)};
    std::vector<int> triangles = {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5};
};

btVector3 Start(int i)
{
    return btVector3(-24.0f + 0.1f * (i % 10), kSkin + kRadius + 0.5f * kCylinder + 0.01f, -30.0f + 0.3f * i);
}

btQuaternion Tilt(float degrees)
{
    return btQuaternion(btVector3(0, 0, 1), degrees * 3.14159265f / 180.0f);
}

double KitWalk(bool field)
{
    using namespace PhysicsKit;
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    TriangleMesh* ramp = nullptr;
    if (field)
    {
        const ControllerBenchWedge wedge;
        std::vector<Vector3f> points;
        for (const btVector3& p : wedge.points)
            points.push_back(Vector3f(p.x(), p.y(), p.z()));
        const std::vector<uint32_t> indices(wedge.triangles.begin(), wedge.triangles.end());
        KitCookingBytes bytes;
        CookTriangleMesh(KitCookingMesh(points, indices), bytes);
        ramp = CreateTriangleMesh(bytes);
        ActorDescription actor;
        ShapeDescription shape;
        shape.type = kShapeMesh;
        shape.triangleMesh = ramp;
        actor.shapes.push_back(shape);
        scene.CreateActor(actor);
    }
    for (const Block& block : Blocks(field))
    {
        ActorDescription actor;
        actor.globalPose.position = Vector3f(block.centre.x(), block.centre.y(), block.centre.z());
        const btQuaternion q = Tilt(block.tiltDegrees);
        actor.globalPose.rotation = Quaternionf(q.x(), q.y(), q.z(), q.w());
        ShapeDescription shape;
        shape.halfExtents = Vector3f(block.halfExtents.x(), block.halfExtents.y(), block.halfExtents.z());
        actor.shapes.push_back(shape);
        scene.CreateActor(actor);
    }
    std::unique_ptr<ControllerManager> manager = CreateControllerManager();
    std::vector<Controller*> controllers;
    for (int i = 0; i < kControllers; ++i)
    {
        ControllerDescription d;
        const btVector3 p = Start(i);
        d.position = Vector3f(p.x(), p.y(), p.z());
        d.radius = kRadius;
        d.height = kCylinder;
        d.skinWidth = kSkin;
        d.stepOffset = kStepOffset;
        controllers.push_back(manager->CreateController(scene, d));
    }
    scene.Simulate(0.0f);
    const auto start = std::chrono::steady_clock::now();
    uint32_t flags = 0;
    for (int frame = 0; frame < kFrames; ++frame)
        for (Controller* controller : controllers)
            flags |= controller->Move(Vector3f(0.1f, -0.05f, 0.0f), ~0u, 0.0f);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(flags);
    manager.reset();
    sdk.reset();
    if (ramp)
        ReleaseTriangleMesh(*ramp);
    return elapsed.count();
}

// A Move's three sweeps and its probe ray on open ground, in bare Bullet.
double BareWalk()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Block& block : Blocks(false))
    {
        shapes.push_back(std::make_unique<btBoxShape>(block.halfExtents));
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(shapes.back().get());
        objects.back()->setWorldTransform(btTransform(Tilt(block.tiltDegrees), block.centre));
        world.addCollisionObject(objects.back().get());
    }
    // Each controller's own capsule in the world, and the grown one its sweeps carry.
    btCapsuleShape body(kRadius, kCylinder), grown(kRadius + kSkin, kCylinder);
    std::vector<std::unique_ptr<btCollisionObject>> capsules;
    for (int i = 0; i < kControllers; ++i)
    {
        capsules.push_back(std::make_unique<btCollisionObject>());
        capsules.back()->setCollisionShape(&body);
        capsules.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), Start(i)));
        world.addCollisionObject(capsules.back().get());
    }
    world.updateAabbs();
    // Sweeps that skip the capsule's own object, as the kit's do.
    struct NotMe : btCollisionWorld::ClosestConvexResultCallback
    {
        NotMe(const btCollisionObject* me, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), me(me)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            return proxy->m_clientObject != me && ClosestConvexResultCallback::needsCollision(proxy);
        }
        const btCollisionObject* me;
    };
    const auto sweep = [&](const btCollisionObject* me, btVector3& position, const btVector3& motion)
    {
        NotMe result(me, position, position + motion);
        world.convexSweepTest(&grown, btTransform(btQuaternion::getIdentity(), position),
                              btTransform(btQuaternion::getIdentity(), position + motion), result);
        position += motion * (result.hasHit() ? std::max(0.0f, result.m_closestHitFraction - 0.001f) : 1.0f);
        return result.hasHit() ? result.m_hitPointWorld : position;
    };
    const auto start = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (int frame = 0; frame < kFrames; ++frame)
        for (const std::unique_ptr<btCollisionObject>& capsule : capsules)
        {
            btVector3 position = capsule->getWorldTransform().getOrigin();
            sweep(capsule.get(), position, btVector3(0, kStepOffset, 0));
            sweep(capsule.get(), position, btVector3(0.1f, 0, 0));
            const btVector3 contact =
                sweep(capsule.get(), position, btVector3(0, -(kStepOffset + 0.05f + 0.01f), 0));
            const btVector3 from = contact + btVector3(0, 0.04f, 0), to = contact - btVector3(0, 0.04f, 0);
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            world.rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                btTransform(btQuaternion::getIdentity(), to), objects[0].get(),
                                objects[0]->getCollisionShape(), objects[0]->getWorldTransform(), ray);
            sum += ray.m_closestHitFraction;
            capsule->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
            world.updateSingleAabb(capsule.get());
        }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(sum);
    // The world outlives the objects declared after it: take them out before they go.
    for (const std::unique_ptr<btCollisionObject>& capsule : capsules)
        world.removeCollisionObject(capsule.get());
    for (const std::unique_ptr<btCollisionObject>& object : objects)
        world.removeCollisionObject(object.get());
    return elapsed.count();
}

constexpr double kMoves = static_cast<double>(kControllers) * kFrames;

void ControllerMoves(benchmark::State& state)
{
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const double kit = KitWalk(false);
        const double bare = BareWalk();
        kitBest = std::min(kitBest, kit);
        bareBest = std::min(bareBest, bare);
        state.SetIterationTime(kit);
    }
    state.counters["us_per_move"] = kitBest * 1e6 / kMoves;
    state.counters["bare_us_per_move"] = bareBest * 1e6 / kMoves;
    state.counters["x_bare"] = kitBest / bareBest;
}

void ControllerField(benchmark::State& state)
{
    double kitBest = 1e30;
    for (auto _ : state)
    {
        const double kit = KitWalk(true);
        kitBest = std::min(kitBest, kit);
        state.SetIterationTime(kit);
    }
    state.counters["us_per_move"] = kitBest * 1e6 / kMoves;
}

BENCHMARK(ControllerMoves)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ControllerField)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
