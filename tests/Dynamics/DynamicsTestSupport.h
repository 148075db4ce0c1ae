// Shared pieces of the physics tests: the engine core started with the physics classes, a physics
// manager and a time manager in their slots, a probe component that records the collision and
// trigger messages it receives, and builders of small scenes.
#pragma once
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Quelt
{
class Joint;
}
class BoxCollider;
class PhysicsManager;
class Rigidbody;
class Transform;

enum DynamicsTestClassIDs
{
    CLASS_ContactProbe = 197
};

// Stands in for a script that handles every collision and trigger message. Each message appends one
// line "<message> other=<name of the other side's game object> flipped=<0|1> points=<n>" (triggers:
// "<message> other=<name of the argument's game object>").
class ContactProbe : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(ContactProbe, Quelt::Component)
public:
    ContactProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    UInt32 CalculateSupportedMessages() override
    {
        return Quelt::kHasCollisionStay | Quelt::kHasCollisionEnterExit;
    }

    std::vector<std::string> m_Seen;
    // The last collision record seen, copied at delivery, from the receiving side.
    Collision m_LastCollision;
    // Tries to destroy the other side at once from inside the message.
    bool m_DestroyOtherImmediately = false;
};

// The physics manager (slot 10) and a time manager (slot 7, fixed step 0.02 s) for the whole program.
PhysicsManager& Physics();

// Runs `count` fixed steps through the manager's hook.
void StepPhysics(int count = 1);

// A game object with a transform at `position` and the named extra components (null-terminated).
Quelt::GameObject& MakeObject(const std::string& name, const Vector3f& position);
BoxCollider& AddBox(Quelt::GameObject& object, const Vector3f& size);
Rigidbody& AddBody(Quelt::GameObject& object);
ContactProbe& AddProbe(Quelt::GameObject& object);
Transform& TransformOf(Quelt::GameObject& object);
// What the joint's kit joint holds (a default description when it has none).
PhysicsKit::JointDescription KitJointSettings(const Quelt::Joint& joint);

// Destroys every game object made by MakeObject (and their children) and gives the kit a fresh scene,
// so each test starts from an empty world.
class PhysicsTest : public ::testing::Test
{
protected:
    void TearDown() override;
};
