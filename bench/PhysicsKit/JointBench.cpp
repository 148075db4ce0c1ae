// A 30-body chain of ball-and-socket joints (twist -20..70 degrees, swings 40 and 20) hanging under
// gravity and swinging for 300 fixed steps, through the physics kit against the same chain of bare
// Bullet cone-twist constraints with the same limits (the kit's D6 is one, with its frames mapped and
// limits refreshed each step). Each iteration builds both worlds afresh (untimed); the fastest run is
// kept. Counters: "ms_per_step", "bare_ms_per_step", "x_bare"; reported, never enforced.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

namespace
{
constexpr int kLinks = 30;
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;
constexpr float kDegrees = 3.14159265f / 180.0f;

// Link i hangs below link i - 1 along -y, each 0.5 long; the chain starts tilted so it swings.
btVector3 LinkCentre(int i)
{
    return btVector3(0.2f * i, 10.0f - 0.5f * i - 0.25f, 0.0f);
}

double KitRun()
{
    using namespace PhysicsKit;
    std::unique_ptr<SDK> sdk = CreateSDK();
    Scene& scene = *sdk->CreateScene();
    scene.SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    Actor* previous = nullptr;
    for (int i = 0; i < kLinks; ++i)
    {
        ActorDescription actor;
        const btVector3 c = LinkCentre(i);
        actor.globalPose.position = Vector3f(c.x(), c.y(), c.z());
        ShapeDescription shape;
        shape.halfExtents = Vector3f(0.05f, 0.25f, 0.05f);
        actor.shapes.push_back(shape);
        BodyDescription body;
        body.mass = 1.0f;
        actor.body = &body;
        Actor* link = scene.CreateActor(actor);
        JointDescription d;
        d.type = kJointD6;
        d.actors[0] = link;
        d.actors[1] = previous;
        d.frames[0].anchor = Vector3f(0.0f, 0.25f, 0.0f);
        const btVector3 top = c + btVector3(0, 0.25f, 0);
        d.frames[1].anchor = previous ? Vector3f(0.0f, -0.25f, 0.0f) : Vector3f(top.x(), top.y(), top.z());
        for (JointFrame& frame : d.frames)
        {
            frame.axis = Vector3f(0.0f, 1.0f, 0.0f);
            frame.normal = Vector3f(1.0f, 0.0f, 0.0f);
        }
        d.twistMotion = d.swing1Motion = d.swing2Motion = kD6Limited;
        d.low.value = -20.0f * kDegrees;
        d.high.value = 70.0f * kDegrees;
        d.swing1.value = 40.0f * kDegrees;
        d.swing2.value = 20.0f * kDegrees;
        CreateJoint(scene, d);
        previous = link;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        scene.Simulate(kStep);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

double BareRun()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = 4;
    btBoxShape shape(btVector3(0.05f, 0.25f, 0.05f));
    btVector3 inertia;
    shape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btConeTwistConstraint>> joints;
    // Twist about the link (y): the cone's x axis turned onto y, its y onto x.
    const btMatrix3x3 basis(0, 1, 0, 1, 0, 0, 0, 0, -1);
    const float centre = 25.0f * kDegrees, halfRange = 45.0f * kDegrees;
    for (int i = 0; i < kLinks; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), LinkCentre(i));
        info.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody& link = *bodies.back();
        world.addRigidBody(&link);
        const btTransform inLink(basis, btVector3(0, 0.25f, 0));
        const btTransform twisted(basis * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), centre)),
                                  i ? btVector3(0, -0.25f, 0) : LinkCentre(0) + btVector3(0, 0.25f, 0));
        btRigidBody& other = i ? *bodies[i - 1] : btTypedConstraint::getFixedBody();
        joints.push_back(std::make_unique<btConeTwistConstraint>(link, other, inLink, twisted));
        joints.back()->setLimit(20.0f * kDegrees, 40.0f * kDegrees, halfRange);
        world.addConstraint(joints.back().get(), true);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        world.stepSimulation(kStep, 0, kStep);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    for (auto& joint : joints)
        world.removeConstraint(joint.get());
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    return elapsed.count();
}

void CharacterJointChain(benchmark::State& state)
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
    state.counters["ms_per_step"] = kitBest * 1e3 / kSteps;
    state.counters["bare_ms_per_step"] = bareBest * 1e3 / kSteps;
    state.counters["x_bare"] = kitBest / bareBest;
}

BENCHMARK(CharacterJointChain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
