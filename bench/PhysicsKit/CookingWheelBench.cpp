// Cooking 20,000 triangles (a 100 x 100 grid of quads) through the kit's stream and loading it, against
// Bullet's tree shape built from the same arrays; and 10 four-wheeled cars on a mesh floor stepped 200
// times, timed per wheel and step, against one bare Bullet ray test per wheel over the same floor.
// Counters: "ms" and "bare_ms" (cooking), "us_per_wheel_step" and "bare_us_per_ray" (wheels), and
// "x_bare" for each; reported, never enforced.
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

struct GridMesh
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

GridMesh Grid(int cells, float size)
{
    GridMesh grid;
    const float cell = size / static_cast<float>(cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            grid.points.push_back(Vector3f(cell * x - 0.5f * size, 0.0f, cell * z - 0.5f * size));
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            const uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 2, d = a + cells + 1;
            grid.triangles.insert(grid.triangles.end(), {a, c, b, a, d, c});
        }
    return grid;
}

CookingMesh AsCooking(const GridMesh& grid)
{
    CookingMesh mesh;
    mesh.pointCount = static_cast<uint32_t>(grid.points.size());
    mesh.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
    mesh.points = grid.points.data();
    mesh.triangles = grid.triangles.data();
    return mesh;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CookTwentyThousandTriangles(benchmark::State& state)
{
    const GridMesh grid = Grid(100, 100.0f);
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        KitCookingBytes bytes;
        CookTriangleMesh(AsCooking(grid), bytes);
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

double KitWheels(const GridMesh& grid)
{
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    KitCookingBytes bytes;
    CookTriangleMesh(AsCooking(grid), bytes);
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

double BareRays(const GridMesh& grid)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btTriangleIndexVertexArray arrays(static_cast<int>(grid.triangles.size() / 3),
                                      reinterpret_cast<int*>(const_cast<uint32_t*>(grid.triangles.data())),
                                      3 * sizeof(uint32_t), static_cast<int>(grid.points.size()),
                                      const_cast<float*>(&grid.points[0].x), sizeof(Vector3f));
    btBvhTriangleMeshShape tree(&arrays, true, true);
    btCollisionObject floor;
    floor.setCollisionShape(&tree);
    world.addCollisionObject(&floor);
    world.updateAabbs();
    const auto start = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (int step = 0; step < kWheelSteps; ++step)
        for (int i = 0; i < 4 * kCars; ++i)
        {
            const btVector3 from(-40.0f + 2.0f * i, 0.45f, 0.0f), to = from - btVector3(0, 0.6f, 0);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            sum += callback.m_closestHitFraction;
        }
    const double elapsed = Seconds(start);
    benchmark::DoNotOptimize(sum);
    world.removeCollisionObject(&floor);
    return elapsed;
}

void CarsOnAMeshFloor(benchmark::State& state)
{
    const GridMesh grid = Grid(50, 100.0f);
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const double kit = KitWheels(grid);
        const double bare = BareRays(grid);
        kitBest = std::min(kitBest, kit);
        bareBest = std::min(bareBest, bare);
        state.SetIterationTime(kit);
    }
    const double rays = static_cast<double>(kWheelSteps) * 4 * kCars;
    state.counters["us_per_wheel_step"] = kitBest * 1e6 / rays;
    state.counters["bare_us_per_ray"] = bareBest * 1e6 / rays;
    state.counters["x_bare"] = kitBest / bareBest;
}

BENCHMARK(CookTwentyThousandTriangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CarsOnAMeshFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
