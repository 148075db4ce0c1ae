/*
 * Advances the particles an emitter hands over and destroys the game object when autodestruct is
 * due. UpdateAnimator handles the empty array and the autodestruct state, then AnimateParticles
 * removes dead particles, integrates the rest and rebuilds the bounds. The emitter must fill
 * PrivateParticleInfo beforehand, since the space, size and energy limits are read from it.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Random.h"
#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode)
{
    static const UInt8 kAlphas[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, kAlphas[i]);
}

// The emitter also asks this before firing a one-shot burst. State 2 is enough by itself; state 1
// needs an emitter that has emitted and is now switched off.
bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    if (m_Autodestruct == 0 || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == 2)
        return true;
    return info.hadEverEmitted && !info.isEmitting;
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[5]) const
{
    for (int i = 0; i < 5; ++i)
        out[i] = m_ColorAnimation[i];
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf in[5])
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(in[i]);
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // A delay of -100 s is due at once.
        if (WillAutoDestructIfNoParticles(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Armed before the stop test, so particles held by a stopped simulation count as seen.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (m_StopSimulation)
        return;
    info.aabb.Init();
    AnimateParticles(particles, info, deltaTime);
    // Upper estimate from growth over the longest life: size 2 with growth 1 and energy 3 gives 2
    // * 2^3 = 16.
    info.maxParticleSize = info.maxEmitterParticleSize * std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    const Vector3f forceStep = m_Force * dt;
    Vector3f axis;
    Transform* transform = QueryComponent<Transform>();
    // Both axes are brought into the space the particles are simulated in before they are added.
    if (info.useWorldSpace)
        axis =
            m_WorldRotationAxis +
            (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis)
                                     : m_WorldRotationAxis) +
               m_LocalRotationAxis;
    const Vector3f axisStep = axis * dt;
    // A power of the time step makes damping independent of frame rate: 0.25 over 0.5 s gives a
    // factor of 0.5.
    const float dampStep = std::pow(m_Damping, dt);
    const Vector3f rndStep = m_RndForce * dt;
    const float growStep = std::pow(1.0f + m_SizeGrow, dt);
    ColorRGBA32 colors[5];
    // Reversed because the blend below runs on remaining energy, which falls from 4 to 0. Energy
    // 1.25 of 2 gives t = 2.5, so k = 2 and f = 128.
    for (int i = 0; i < 5; ++i)
        colors[i] = m_ColorAnimation[4 - i];
    // Just under 4, so that k + 1 stays within the five colours.
    const float tMax = 4.0f - 0.00001f;
    Rand& rand = gParticleAnimRand;

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= dt;
        if (!IsParticleAlive(p.energy))
        {
            // The index stays put, so the particle now in this slot is handled next.
            KillParticle(particles, i);
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // A zero start energy gives +infinity, which the upper bound catches.
            float t = std::min(p.energy * 4.0f / p.startEnergy, tMax);
            if (!(t >= 0.0f))
                t = 0.0f;
            const int k = static_cast<int>(t);
            const int f = static_cast<int>(0.5f + (t - static_cast<float>(k)) * 255.0f);
            p.color = Lerp(colors[k], colors[k + 1], f);
        }
        p.velocity = p.velocity * dampStep + forceStep;
        // Separate statements fix the order of the draws; C++ leaves the order of constructor
        // arguments open.
        const float rx = RangedRandom(rand, -rndStep.x, rndStep.x);
        const float ry = RangedRandom(rand, -rndStep.y, rndStep.y);
        const float rz = RangedRandom(rand, -rndStep.z, rndStep.z);
        p.velocity += Vector3f(rx, ry, rz);
        p.velocity += Cross(axisStep, p.velocity);
        p.position += dt * p.velocity;
        p.size *= growStep;
        info.aabb.Encapsulate(p.position);
        p.rotation += dt * p.angularVelocity;
        ++i;
    }
}
