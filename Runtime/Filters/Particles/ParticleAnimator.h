// Runtime/Filters/Particles/ParticleAnimator.h
// `ParticleAnimator` (class 12): ages and moves the particles of its game object's emitter once per
// emitter update: energy loss and removal of dead particles (NaN energies included), a five-colour
// blend over each particle's life, damping, constant and random forces, a rotation about an axis, size
// growth and spin, and the emitter's new particle bounds. With autodestruct on it destroys its game
// object once the particles are gone (never while the world is not playing). Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

class ParticleAnimator : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(ParticleAnimator)
public:
    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    void UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    // Whether the game object would be destroyed if the emitter held no particles now.
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;

    void GetColorAnimation(ColorRGBAf out[5]) const;
    void SetColorAnimation(const ColorRGBAf in[5]);
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? 1 : 0; }

    bool m_DoesAnimateColor = true;
    ColorRGBA32 m_ColorAnimation[5];
    Vector3f m_WorldRotationAxis = Vector3f::zero; // radians per second about the axis, world axes
    Vector3f m_LocalRotationAxis = Vector3f::zero; // the same in the emitter's local axes
    float m_SizeGrow = 0.0f;                       // relative growth per second, compounding
    Vector3f m_RndForce = Vector3f::zero;
    Vector3f m_Force = Vector3f::zero;
    float m_Damping = 1.0f; // velocity factor per second
    bool m_StopSimulation = false;

private:
    void AnimateParticles(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    // 0 off; 1 on and no particle seen yet; 2 on and particles have existed.
    int m_Autodestruct = 0;
};

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    static const char* const kColorNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                               "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorNames[i], kSimpleFieldFlag);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis", 0);
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis", 0);
    transfer.Transfer(m_SizeGrow, "sizeGrow", kSimpleFieldFlag);
    transfer.Transfer(m_RndForce, "rndForce", kSimpleFieldFlag);
    transfer.Transfer(m_Force, "force", kSimpleFieldFlag);
    transfer.Transfer(m_Damping, "damping", kSimpleFieldFlag);
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHintBit0);
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct", 0);
    if (TransferIsReading(transfer))
        m_Autodestruct = autodestruct ? (m_Autodestruct == 0 ? 1 : m_Autodestruct) : 0;
}
