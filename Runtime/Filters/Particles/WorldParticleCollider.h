// Runtime/Filters/Particles/WorldParticleCollider.h
// `WorldParticleCollider` (class 76): bounces the particles of its game object's emitter off the
// physics world. Each update casts one ray per moving particle along the path it travelled in the step
// (plus half its size); a hit puts the particle just off the surface with its velocity scaled and
// reflected, takes energy from it and kills it when spent or too slow. "OnParticleCollision" messages
// are queued during the walk and sent after it, so a receiver that destroys the emitter or emits never
// touches the array being walked. Main thread only.
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

class WorldParticleCollider : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(WorldParticleCollider)
public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f; // seconds of life taken at each hit
    BitField m_CollidesWith{0xFFFFFFFFu};
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor", 0);
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss", 0);
    transfer.Transfer(m_CollidesWith, "m_CollidesWith", 0);
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity", 0);
}
