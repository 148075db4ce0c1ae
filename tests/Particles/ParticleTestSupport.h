// Shared pieces of the particle tests: the engine core started with the render loop, physics and
// particle classes and a physics manager in its slot; game objects with particle components; a probe
// component that records "OnParticleCollision" and can destroy or emit from inside it.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class EllipsoidParticleEmitter;
class MeshParticleEmitter;
class ParticleAnimator;
class ParticleEmitter;
class ParticleRenderer;
class WorldParticleCollider;

enum ParticleTestClassIDs
{
    CLASS_ParticleCollisionProbe = 198
};

// Appends "<name of the argument's game object>" per "OnParticleCollision"; optionally destroys a
// game object at once or emits particles on an emitter from inside the message.
class ParticleCollisionProbe : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(ParticleCollisionProbe, Quelt::Component)
public:
    ParticleCollisionProbe(BaseAllocator* allocator, ObjectCreationMode mode)
        : Quelt::Component(allocator, mode)
    {
    }
    static void InitializeClass();
    static void CleanupClass() {}

    std::vector<std::string> m_Seen;
    int m_DestroyObjectID = 0;           // a game object to destroy at the first message
    ParticleEmitter* m_EmitOn = nullptr; // an emitter to emit 50 particles on at each message
};

Quelt::GameObject& MakeObject(const std::string& name, const Vector3f& position);
template <class T> T& Add(Quelt::GameObject& object)
{
    return *static_cast<T*>(AddComponentByID(object, T::GetClassIDStatic()));
}
Quelt::Component* AddComponentByID(Quelt::GameObject& object, int classID);
void AddBoxCollider(Quelt::GameObject& object, const Vector3f& size);
void StepPhysics();
// Advances the time manager by one frame of 1 / framesPerSecond and updates every particle system.
void UpdateAllParticlesWithStep(int framesPerSecond);

// Destroys what MakeObject made and gives physics a fresh scene.
class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
