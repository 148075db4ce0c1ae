// The scene of bench/PhysicsKit/BareFallingBoxes.h built from game objects: a ground object with a box
// collider and 100, 500, 2,000 or 8,000 objects (the argument) with a box collider and a rigid body each,
// stepped 300 times through the physics manager's fixed step (simulation, pose write-back to the
// transforms, event delivery). Each iteration builds the scene afresh (untimed); the fastest run of the
// engine and of bare Bullet are kept. Counters: "ms_per_step" (engine), "bare_ms_per_step" and "x_bare"
// (target: within 1.3x); for how the cost grows, "us_per_body_step" and "bare_us_per_body_step", past
// 100 boxes "growth_per_body" and "bare_growth_per_body", each against the 100-box run's (1.0 while
// linear), and the pile's work, "awake_body_steps" (the bodies awake after each step, summed; the same in
// both), with "us_per_awake_body_step" and "bare_us_per_awake_body_step" (flat while the cost grows with
// the work); reported, never enforced.
#include <benchmark/benchmark.h>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "bench/PhysicsKit/BareFallingBoxes.h"

#include <algorithm>
#include <chrono>
#include <vector>

extern btScalar gDeactivationTime;

namespace
{
using namespace BareFallingBoxes;

constexpr int kFirstBoxCount = 100;

PhysicsManager& StartEngine()
{
    static PhysicsManager* s_Physics = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterMiscTimeClasses();
        RegisterDynamicsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->Reset();
        time->SetFixedDeltaTime(kStep);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
        physics->SetSolverIterationCount(kSolverIterations);
        return physics;
    }();
    return *s_Physics;
}

Quelt::GameObject& Box(const Vector3f& position, const Vector3f& size)
{
    Quelt::GameObject& object = *CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
    object.QueryComponent<Transform>()->SetPosition(position);
    object.QueryComponent<BoxCollider>()->SetSize(size);
    return object;
}

struct EngineTimes
{
    double seconds = 0.0;
    long awakeBodySteps = 0;
};

EngineTimes EngineRun(int boxes)
{
    PhysicsManager& physics = StartEngine();
    // The baseline's material (every scene starts with the engine's default), combined as Bullet
    // combines it (the product, 0.25 here, where the kit's default average gives 0.5): both scenes then
    // simulate the same pile step for step and put it to sleep at the same step.
    PhysicsKit::MaterialDescription material;
    material.dynamicFriction = material.staticFriction = 0.5f;
    material.frictionCombine = PhysicsKit::kCombineMultiply;
    GetDynamicsScene()->SetMaterial(0, material);
    std::vector<Quelt::GameObject*> objects;
    objects.push_back(&Box(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(100.0f, 1.0f, 100.0f)));
    for (int i = 0; i < boxes; ++i)
    {
        Quelt::GameObject& box = Box(BoxPosition(i, boxes), Vector3f(1.0f, 1.0f, 1.0f));
        Rigidbody& body = *static_cast<Rigidbody*>(AddComponent(box, ClassID(Rigidbody)));
        body.SetAngularDrag(0.0f);
        objects.push_back(&box);
    }
    EngineTimes times;
    PhysicsKit::Scene& scene = *GetDynamicsScene();
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
    {
        physics.PhysicsFixedUpdate();
        times.awakeBodySteps += scene.GetAwakeBodyCountAfterSimulate();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    for (Quelt::GameObject* object : objects)
        DestroyObjectHighLevel(object);
    physics.PhysicsRecreateScene();
    times.seconds = elapsed.count();
    return times;
}

void FallingBoxesThroughTheEngine(benchmark::State& state)
{
    gDeactivationTime = 0.4f;
    const int boxes = static_cast<int>(state.range(0));
    double engineBest = 1e30, bareBest = 1e30;
    long awakeBodySteps = 0;
    for (auto _ : state)
    {
        const EngineTimes engine = EngineRun(boxes);
        const double bare = BareFallingBoxes::Run(boxes);
        engineBest = std::min(engineBest, engine.seconds);
        bareBest = std::min(bareBest, bare);
        awakeBodySteps = engine.awakeBodySteps;
        state.SetIterationTime(engine.seconds);
    }
    state.counters["ms_per_step"] = engineBest * 1000.0 / kSteps;
    state.counters["bare_ms_per_step"] = bareBest * 1000.0 / kSteps;
    state.counters["x_bare"] = engineBest / bareBest;
    state.counters["awake_body_steps"] = static_cast<double>(awakeBodySteps);
    state.counters["us_per_awake_body_step"] = engineBest * 1e6 / static_cast<double>(awakeBodySteps);
    state.counters["bare_us_per_awake_body_step"] = bareBest * 1e6 / static_cast<double>(awakeBodySteps);
    static double s_EngineAtFirst = 0.0, s_BareAtFirst = 0.0;
    const double enginePerBody = engineBest * 1e6 / kSteps / boxes;
    const double barePerBody = bareBest * 1e6 / kSteps / boxes;
    state.counters["us_per_body_step"] = enginePerBody;
    state.counters["bare_us_per_body_step"] = barePerBody;
    if (boxes == kFirstBoxCount)
    {
        s_EngineAtFirst = enginePerBody;
        s_BareAtFirst = barePerBody;
    }
    else if (s_EngineAtFirst > 0.0 && s_BareAtFirst > 0.0)
    {
        state.counters["growth_per_body"] = enginePerBody / s_EngineAtFirst;
        state.counters["bare_growth_per_body"] = barePerBody / s_BareAtFirst;
    }
}

BENCHMARK(FallingBoxesThroughTheEngine)
    ->ArgName("boxes")
    ->Arg(kFirstBoxCount)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
} // namespace
