// Cooking 20,000 triangles (a 100 x 100 grid of quads) through the kit's stream and loading it, against
// Bullet's tree shape built from the same arrays; and 10 four-wheeled cars driven on a mesh floor for
// 200 steps, timed per wheel and step, against Bullet's own raycast vehicles doing the same drive: the
// same floor (a tree of the same triangles), chassis boxes of the same mass, four wheels each at the
// same places with the same radius, travel, spring and damper, the same motor push, stepped in a world
// of their own (one ray per wheel and step, the suspension, tyre friction and the bodies' step; the
// kit's tyre model is its own, Bullet's is its own friction-slip rule). A kit wheel's ray never looks
// at its own body; Bullet's default vehicle ray casts against the chassis too (the ray starts on its
// bottom face and finds nothing there), so the baseline's rays skip their own chassis as the kit's do,
// and Bullet's default ray is timed beside it.
// Counters: "ms" and "bare_ms" (cooking), "us_per_wheel_step" and "bare_us_per_wheel_step" (wheels;
// "default_bare_us_per_wheel_step" with Bullet's default ray), and "x_bare" for each; reported, never
// enforced.
#include "tests/PhysicsKit/KitCookingBytes.h"
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

namespace
{
using namespace PhysicsKit;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CookTwentyThousandTriangles(benchmark::State& state)
{
    const KitGrid grid(100, 100.0f);
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        KitCookingBytes bytes;
        CookTriangleMesh(grid.Cooking(), bytes);
        TriangleMesh* mesh = CreateTriangleMesh(bytes);
        const double kit = Seconds(start);
        ReleaseTriangleMesh(*mesh);

        start = std::chrono::steady_clock::now();
        btTriangleIndexVertexArray arrays(
            static_cast<int>(grid.triangles.size() / 3),
            reinterpret_cast<int*>(const_cast<uint32_t*>(grid.triangles.data())), 3 * sizeof(uint32_t),
            static_cast<int>(grid.points.size()), const_cast<float*>(&grid.points[0].x), sizeof(Vector3f));
        auto tree = std::make_unique<btBvhTriangleMeshShape>(&arrays, true, true);
        const double bare = Seconds(start);
        benchmark::DoNotOptimize(tree.get());

        kitBest = std::min(kitBest, kit);
        bareBest = std::min(bareBest, bare);
        state.SetIterationTime(kit);
    }
    state.counters["ms"] = kitBest * 1000.0;
    state.counters["bare_ms"] = bareBest * 1000.0;
    state.counters["x_bare"] = kitBest / bareBest;
}

constexpr int kCars = 10;
constexpr int kWheelSteps = 200;

double KitWheels(const KitGrid& grid)
{
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    KitCookingBytes bytes;
    CookTriangleMesh(grid.Cooking(), bytes);
    TriangleMesh* mesh = CreateTriangleMesh(bytes);
    ActorDescription floor;
    ShapeDescription floorShape;
    floorShape.type = kShapeMesh;
    floorShape.triangleMesh = mesh;
    floor.shapes.push_back(floorShape);
    scene.CreateActor(floor);

    std::vector<Shape*> wheels;
    for (int i = 0; i < kCars; ++i)
    {
        BodyDescription body;
        body.mass = 100.0f;
        ActorDescription car;
        car.body = &body;
        car.globalPose.position = Vector3f(-40.0f + 8.0f * i, 0.7f, 0.0f);
        ShapeDescription chassis;
        chassis.halfExtents = Vector3f(1.0f, 0.25f, 2.0f);
        car.shapes.push_back(chassis);
        for (float x : {-0.9f, 0.9f})
            for (float z : {-1.5f, 1.5f})
            {
                ShapeDescription wheel;
                wheel.type = kShapeWheel;
                wheel.radius = 0.3f;
                wheel.localPose.position = Vector3f(x, -0.25f, z);
                wheel.wheel.suspensionTravel = 0.3f;
                wheel.wheel.spring = 8000.0f;
                wheel.wheel.damper = 800.0f;
                wheel.wheel.targetValue = 0.5f;
                wheel.wheel.inverseWheelMass = 0.1f;
                wheel.wheel.motorTorque = 20.0f; // driving: the cars never sleep
                car.shapes.push_back(wheel);
            }
        scene.CreateActor(car);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kWheelSteps; ++step)
        scene.Simulate(0.02f);
    const double elapsed = Seconds(start);
    sdk.reset();
    ReleaseTriangleMesh(*mesh);
    return elapsed;
}

// Bullet's closest-hit vehicle ray, passing its own chassis by.
struct ChassisSkippingRaycaster : btVehicleRaycaster
{
    struct Callback : btCollisionWorld::ClosestRayResultCallback
    {
        Callback(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
            : ClosestRayResultCallback(from, to), chassis(chassis)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            return proxy->m_clientObject != chassis && ClosestRayResultCallback::needsCollision(proxy);
        }
        const btCollisionObject* chassis;
    };

    ChassisSkippingRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis)
        : world(world), chassis(chassis)
    {
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        Callback callback(from, to, &chassis);
        world.rayTest(from, to, callback);
        const btRigidBody* body = btRigidBody::upcast(callback.m_collisionObject);
        if (!callback.hasHit() || !body || !body->hasContactResponse())
            return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

    btDynamicsWorld& world;
    const btCollisionObject& chassis;
};

double BareCars(const KitGrid& grid, bool skipChassis)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btTriangleIndexVertexArray arrays(static_cast<int>(grid.triangles.size() / 3),
                                      reinterpret_cast<int*>(const_cast<uint32_t*>(grid.triangles.data())),
                                      3 * sizeof(uint32_t), static_cast<int>(grid.points.size()),
                                      const_cast<float*>(&grid.points[0].x), sizeof(Vector3f));
    btBvhTriangleMeshShape tree(&arrays, true, true);
    btRigidBody floor(0.0f, nullptr, &tree);
    world.addRigidBody(&floor);
    btBoxShape chassisShape(btVector3(1.0f, 0.25f, 2.0f));
    btVector3 inertia;
    chassisShape.calculateLocalInertia(100.0f, inertia);
    btDefaultVehicleRaycaster defaultRaycaster(&world);
    std::vector<std::unique_ptr<ChassisSkippingRaycaster>> raycasters;
    btRaycastVehicle::btVehicleTuning tuning;
    // Bullet's suspension is per unit of the chassis mass: the kit's 8000 N/m and 800 N s/m on 100 kg.
    tuning.m_suspensionStiffness = 80.0f;
    tuning.m_suspensionCompression = 8.0f;
    tuning.m_suspensionDamping = 8.0f;
    tuning.m_maxSuspensionTravelCm = 30.0f;
    tuning.m_maxSuspensionForce = 1e6f;
    std::vector<std::unique_ptr<btRigidBody>> chassis;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    for (int i = 0; i < kCars; ++i)
    {
        chassis.push_back(std::make_unique<btRigidBody>(100.0f, nullptr, &chassisShape, inertia));
        btRigidBody& body = *chassis.back();
        body.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(-40.0f + 8.0f * i, 0.7f, 0.0f)));
        body.setActivationState(DISABLE_DEACTIVATION); // driving: the cars never sleep
        world.addRigidBody(&body);
        raycasters.push_back(std::make_unique<ChassisSkippingRaycaster>(world, body));
        btVehicleRaycaster* raycaster = &defaultRaycaster;
        if (skipChassis)
            raycaster = raycasters.back().get();
        vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, &body, raycaster));
        btRaycastVehicle& vehicle = *vehicles.back();
        vehicle.setCoordinateSystem(0, 1, 2);
        for (float x : {-0.9f, 0.9f})
            for (float z : {-1.5f, 1.5f})
                vehicle.addWheel(btVector3(x, -0.25f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f,
                                 0.3f, tuning, z > 0.0f);
        for (int wheel = 0; wheel < 4; ++wheel)
            vehicle.applyEngineForce(20.0f / 0.3f, wheel); // the kit's motor torque of 20 N m
        world.addAction(&vehicle);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kWheelSteps; ++step)
        world.stepSimulation(0.02f, 0, 0.02f);
    const double elapsed = Seconds(start);
    benchmark::DoNotOptimize(chassis.back()->getWorldTransform().getOrigin().y());
    for (const std::unique_ptr<btRaycastVehicle>& vehicle : vehicles)
        world.removeAction(vehicle.get());
    for (const std::unique_ptr<btRigidBody>& body : chassis)
        world.removeRigidBody(body.get());
    world.removeRigidBody(&floor);
    return elapsed;
}

void CarsOnAMeshFloor(benchmark::State& state)
{
    const KitGrid grid(50, 100.0f);
    double kitBest = 1e30, bareBest = 1e30, defaultBest = 1e30;
    for (auto _ : state)
    {
        const double kit = KitWheels(grid);
        const double bare = BareCars(grid, true);
        const double bareDefault = BareCars(grid, false);
        kitBest = std::min(kitBest, kit);
        bareBest = std::min(bareBest, bare);
        defaultBest = std::min(defaultBest, bareDefault);
        state.SetIterationTime(kit);
    }
    const double rays = static_cast<double>(kWheelSteps) * 4 * kCars;
    state.counters["us_per_wheel_step"] = kitBest * 1e6 / rays;
    state.counters["bare_us_per_wheel_step"] = bareBest * 1e6 / rays;
    state.counters["default_bare_us_per_wheel_step"] = defaultBest * 1e6 / rays;
    state.counters["x_bare"] = kitBest / bareBest;
}

BENCHMARK(CookTwentyThousandTriangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CarsOnAMeshFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
