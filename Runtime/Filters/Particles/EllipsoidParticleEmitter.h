// Runtime/Filters/Particles/EllipsoidParticleEmitter.h
// `EllipsoidParticleEmitter` (class 15): spawns particles inside an ellipsoid around the emitter, or
// in an ellipsoidal shell when a minimum range is set, with tangent velocities along the shape. Every
// draw comes from gEllipsoidEmitterRand in a fixed order, so a level replays exactly after each load.
#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f); // half-extents along the local axes
    float m_MinEmitterRange = 0.0f;                    // 0 solid, 1 surface only
};

// A point in the shell between minRange and 1 of the ellipsoid, uniform by volume (three draws).
Vector3f RandomPointBetweenEllipsoid(Rand& rand, const Vector3f& extents, float minRange);

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kSimpleFieldFlag);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange", 0);
}
