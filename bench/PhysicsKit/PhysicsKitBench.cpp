// 100, 500, 2,000 or 8,000 unit boxes (the second argument; BareFallingBoxes.h gives the grids) dropped
// onto a static ground box, 300 steps of 0.02 s, once through the physics kit and once in bare Bullet with
// the same settings (one box shape per body, 6 solver iterations, friction 0.5 combined as their product,
// no damping, the kit's sleep thresholds and wake time). Each iteration builds both scenes afresh
// (untimed) and times their 300 steps; the fastest run of each is kept. Counters: "ms_per_step" (kit),
// "bare_ms_per_step", and "x_bare", the kit's time over bare Bullet's (target: within 1.3x); the work the
// pile gives, "awake_body_steps" (the bodies awake after each step, summed; both piles sleep alike, step
// for step), and the time per awake body and step, "us_per_awake_body_step" and
// "bare_us_per_awake_body_step" (flat while the cost grows with the work); reported, never enforced.
// The second variant has every pair report its contacts, which bare Bullet does not do at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "bench/PhysicsKit/BareFallingBoxes.h"

extern btScalar gDeactivationTime;

namespace
{
using namespace BareFallingBoxes;

struct CountingReport : PhysicsKit::ContactReport
{
    void OnContact(const PhysicsKit::ContactPair& pair, uint32_t) override { points += pair.points.size(); }
    size_t points = 0;
};

struct KitTimes
{
    double seconds = 0.0;
    long awakeBodySteps = 0;
};

KitTimes KitRun(bool reports, int boxes)
{
    using namespace PhysicsKit;
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    // Combined as Bullet combines it (the product), so that both scenes simulate the same pile.
    MaterialDescription material;
    material.dynamicFriction = material.staticFriction = 0.5f;
    material.frictionCombine = kCombineMultiply;
    scene.SetMaterial(0, material);
    CountingReport report;
    if (reports)
    {
        scene.SetActorGroupPairFlags(0, 0, kContactAll);
        scene.SetContactReport(&report);
    }

    ActorDescription ground;
    ground.globalPose.position = Vector3f(0.0f, -0.5f, 0.0f);
    ShapeDescription groundShape;
    groundShape.halfExtents = Vector3f(50.0f, 0.5f, 50.0f);
    ground.shapes.push_back(groundShape);
    scene.CreateActor(ground);

    BodyDescription body;
    body.mass = 1.0f;
    body.angularDamping = 0.0f;
    body.solverIterationCount = kSolverIterations;
    ActorDescription box;
    box.body = &body;
    box.shapes.push_back(ShapeDescription());
    for (int i = 0; i < boxes; ++i)
    {
        box.globalPose.position = BoxPosition(i, boxes);
        scene.CreateActor(box);
    }

    KitTimes times;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
    {
        scene.Simulate(kStep);
        times.awakeBodySteps += scene.GetAwakeBodyCountAfterSimulate();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(report.points);
    times.seconds = elapsed.count();
    return times;
}

void FallingBoxes(benchmark::State& state)
{
    const bool reports = state.range(0) != 0;
    const int boxes = static_cast<int>(state.range(1));
    // The kit's wake time; bare Bullet keeps it in a global.
    gDeactivationTime = 0.4f;
    double kitBest = 1e30, bareBest = 1e30;
    long awakeBodySteps = 0;
    for (auto _ : state)
    {
        const KitTimes kit = KitRun(reports, boxes);
        const double bare = BareFallingBoxes::Run(boxes);
        kitBest = std::min(kitBest, kit.seconds);
        bareBest = std::min(bareBest, bare);
        awakeBodySteps = kit.awakeBodySteps;
        state.SetIterationTime(kit.seconds);
    }
    state.counters["ms_per_step"] = kitBest * 1000.0 / kSteps;
    state.counters["bare_ms_per_step"] = bareBest * 1000.0 / kSteps;
    state.counters["x_bare"] = kitBest / bareBest;
    state.counters["awake_body_steps"] = static_cast<double>(awakeBodySteps);
    state.counters["us_per_awake_body_step"] = kitBest * 1e6 / static_cast<double>(awakeBodySteps);
    state.counters["bare_us_per_awake_body_step"] = bareBest * 1e6 / static_cast<double>(awakeBodySteps);
}

BENCHMARK(FallingBoxes)
    ->ArgNames({"reports", "boxes"})
    ->ArgsProduct({{0, 1}, {100, 500, 2000, 8000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
} // namespace
