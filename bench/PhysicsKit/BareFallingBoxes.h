// bench/PhysicsKit/BareFallingBoxes.h
// The baseline of the physics benchmarks: unit boxes dropped in layers onto a static ground box (top at
// y = 0): 100 as one layer of 10 x 10, 500 as five, 2,000 as five layers of 20 x 20, 8,000 as five of
// 40 x 40 (any count: five layers of the smallest square side that holds them, or one of 10 x 10 up to
// 100); 300 steps of 0.02 s in bare Bullet with the kit's settings (6 solver iterations, friction 0.5
// along both directions of a surface, no damping, the kit's sleep thresholds; the caller sets Bullet's
// wake time). Shared by the kit's and the engine's benchmarks so both compare with the same scene.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Runtime/Math/Vector3.h"

namespace BareFallingBoxes
{
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;
constexpr int kSolverIterations = 6;

// The side of a layer's square for `boxes` boxes.
inline int LayerSide(int boxes)
{
    int side = 10;
    while (side * side * 5 < boxes)
        ++side;
    return side;
}

inline Vector3f BoxPosition(int i, int boxes)
{
    const int side = LayerSide(boxes);
    const int x = i % side, z = (i / side) % side, layer = i / (side * side);
    const float half = 0.6f * (float)(side - 1);
    return Vector3f(-half + 1.2f * x + 0.05f * layer, 1.0f + 1.3f * layer, -half + 1.2f * z - 0.03f * layer);
}

// Builds the scene of `boxes` boxes (untimed) and answers the seconds its 300 steps took.
inline double Run(int boxes)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getSolverInfo().m_numIterations = kSolverIterations;
    world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    shapes.emplace_back(new btBoxShape(btVector3(50.0f, 0.5f, 50.0f)));
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, nullptr, shapes.back().get());
    groundInfo.m_startWorldTransform.setOrigin(btVector3(0.0f, -0.5f, 0.0f));
    groundInfo.m_friction = 0.5f;
    bodies.emplace_back(new btRigidBody(groundInfo));
    world.addRigidBody(bodies.back().get());
    for (int i = 0; i < boxes; ++i)
    {
        shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
        btVector3 inertia;
        shapes.back()->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shapes.back().get(), inertia);
        const Vector3f p = BoxPosition(i, boxes);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_friction = 0.5f;
        info.m_linearSleepingThreshold = 0.15f;
        info.m_angularSleepingThreshold = 0.14f;
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }

    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        world.stepSimulation(kStep, 1, kStep);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    return elapsed.count();
}
} // namespace BareFallingBoxes
