// 200 character controllers walking over a field of steps and ramps (boxes) and a mesh ramp (a wedge
// of four triangles, 20 degrees up and down), one Move each per frame
// for 120 frames, against the same count of bare Bullet capsule sweeps (one per controller and frame,
// the same capsule and motion, no slide). A Move makes three to a dozen sweeps and a probe ray, so
// the ratio says what the passes cost over one sweep. Each iteration builds both worlds afresh
// (untimed); the fastest run is kept. Counters: "us_per_move", "bare_us_per_sweep", "x_bare";
// reported, never enforced.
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
constexpr float kRadius = 0.3f, kCylinder = 1.4f, kSkin = 0.08f;

struct Block
{
    btVector3 centre, halfExtents;
    float tiltDegrees; // about z
};

// Rows of 0.2 m steps and 30 degree ramps across the walking direction (+x).
std::vector<Block> Field()
{
    std::vector<Block> blocks;
    blocks.push_back(Block{btVector3(0, -0.5f, 0), btVector3(60, 0.5f, 60), 0});
    for (int i = 0; i < 10; ++i)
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

double KitWalk(const PhysicsKit::TriangleMesh* ramp);

double KitRun()
{
    using namespace PhysicsKit;
    const ControllerBenchWedge wedge;
    std::vector<Vector3f> points;
    for (const btVector3& p : wedge.points)
        points.push_back(Vector3f(p.x(), p.y(), p.z()));
    const std::vector<uint32_t> indices(wedge.triangles.begin(), wedge.triangles.end());
    CookingMesh cooking;
    cooking.pointCount = static_cast<uint32_t>(points.size());
    cooking.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    cooking.points = points.data();
    cooking.triangles = indices.data();
    KitCookingBytes bytes;
    CookTriangleMesh(cooking, bytes);
    TriangleMesh* ramp = CreateTriangleMesh(bytes);
    const double seconds = KitWalk(ramp);
    ReleaseTriangleMesh(*ramp);
    return seconds;
}

double KitWalk(const PhysicsKit::TriangleMesh* ramp)
{
    using namespace PhysicsKit;
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    {
        ActorDescription actor;
        ShapeDescription shape;
        shape.type = kShapeMesh;
        shape.triangleMesh = ramp;
        actor.shapes.push_back(shape);
        scene.CreateActor(actor);
    }
    for (const Block& block : Field())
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
        d.stepOffset = 0.3f;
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
    return elapsed.count();
}

double BareRun()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Block& block : Field())
    {
        shapes.push_back(std::make_unique<btBoxShape>(block.halfExtents));
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(shapes.back().get());
        objects.back()->setWorldTransform(btTransform(Tilt(block.tiltDegrees), block.centre));
        world.addCollisionObject(objects.back().get());
    }
    ControllerBenchWedge wedge;
    btTriangleIndexVertexArray arrays(static_cast<int>(wedge.triangles.size() / 3), wedge.triangles.data(),
                                      3 * sizeof(int), static_cast<int>(wedge.points.size()),
                                      wedge.points[0].m_floats, sizeof(btVector3));
    btBvhTriangleMeshShape rampShape(&arrays, true);
    btCollisionObject ramp;
    ramp.setCollisionShape(&rampShape);
    world.addCollisionObject(&ramp);
    world.updateAabbs();
    btCapsuleShape capsule(kRadius + kSkin, kCylinder);
    std::vector<btVector3> positions;
    for (int i = 0; i < kControllers; ++i)
        positions.push_back(Start(i));
    const btVector3 motion(0.1f, -0.05f, 0.0f);
    const auto start = std::chrono::steady_clock::now();
    int hits = 0;
    for (int frame = 0; frame < kFrames; ++frame)
        for (btVector3& position : positions)
        {
            btCollisionWorld::ClosestConvexResultCallback result(position, position + motion);
            world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), position),
                                  btTransform(btQuaternion::getIdentity(), position + motion), result);
            if (result.hasHit())
                ++hits;
            position += motion * (result.hasHit() ? result.m_closestHitFraction : 1.0f);
        }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(hits);
    // The world outlives the objects declared after it: take them out before they go.
    world.removeCollisionObject(&ramp);
    for (const std::unique_ptr<btCollisionObject>& object : objects)
        world.removeCollisionObject(object.get());
    return elapsed.count();
}

void ControllerMoves(benchmark::State& state)
{
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const double kit = KitRun();
        const double bare = BareRun();
        kitBest = std::min(kitBest, kit);
        bareBest = std::min(bareBest, bare);
        state.SetIterationTime(kit);
    }
    const double moves = static_cast<double>(kControllers) * kFrames;
    state.counters["us_per_move"] = kitBest * 1e6 / moves;
    state.counters["bare_us_per_sweep"] = bareBest * 1e6 / moves;
    state.counters["x_bare"] = kitBest / bareBest;
}

BENCHMARK(ControllerMoves)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
