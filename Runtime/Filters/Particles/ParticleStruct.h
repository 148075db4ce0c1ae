// Runtime/Filters/Particles/ParticleStruct.h
// The records of the legacy particle system: the live particle, the record in which particles cross
// to and from scripts, and the per-emitter state that the emitter hands to its animator, collider and
// renderer every update.
#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include <vector>

// An emitter never holds more particles than this.
constexpr unsigned kMaxParticleCount = 16250;

// One live particle, copied by value. Rotations in radians; energy in seconds of life left.
struct Particle
{
    Vector3f position; // world space, or the emitter's local space when it simulates locally
    Vector3f velocity; // per second, same space
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy; // life at birth, the reference of colour and flip-book animation
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48);

typedef std::vector<Particle> ParticleArray;

// The script-facing record (15 floats): rotations in degrees, the colour as four floats.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 60);

struct PrivateParticleInfo
{
    MinMaxAABB aabb;                     // bounds of the positions, in the particles' space
    float maxEmitterParticleSize = 0.0f; // the emitter's maxSize at the last update
    float maxParticleSize = 0.0f;        // the largest size a particle can reach (grown by the animator)
    float maxEnergy = 0.0f;              // the emitter's maxEnergy clamped to [0, 1e20]
    bool useWorldSpace = false;
    bool hadEverEmitted = false; // an update ran with emission on since the last deactivation
    bool isEmitting = false;     // emission was on at the last update
};

// Removes particle `index` by moving the last one into its slot (order is not kept).
inline void KillParticle(ParticleArray& particles, size_t index)
{
    particles[index] = particles.back();
    particles.pop_back();
}

// A particle lives while its energy is above zero; a NaN energy is dead too, since it could never
// run out and would block the animator's autodestruct.
inline bool IsParticleAlive(float energy)
{
    return energy > 0.0f;
}
