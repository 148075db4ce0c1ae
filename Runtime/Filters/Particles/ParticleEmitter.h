// Runtime/Filters/Particles/ParticleEmitter.h
// `ParticleEmitter` (class 88, abstract): owns the particles of one legacy particle system. Once a
// frame it emits (at a rate, or one burst while it holds none) and hands the particles with its shared
// state to the animator, the world collider and the renderer of its game object, in that order. The
// concrete emitters (ellipsoid, mesh) only fill new particles (SetupParticles).
//
// Emitters whose game object is active are linked in one list that UpdateAllParticleSystems walks;
// the walk survives any emitter being destroyed during an update, the next one included. Emission
// never exceeds kMaxParticleCount particles and is cut without a message; only WriteParticles
// reports. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Random.h"

class ParticleEmitter : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(ParticleEmitter, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(ParticleEmitter)
public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;

    // Fills particles[firstIndex..end) and boxes their positions into the shared state's bounds.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                const Matrix3x3f& rotation, int firstIndex) = 0;

    // Updates every linked emitter with the time manager's delta time.
    static void UpdateAllParticleSystems();
    // The update that ends a level load. The loader reseeds the particle generators only after it
    // (once the level-was-loaded message is out), so this one reseeds them first as well: otherwise
    // its draws would depend on everything drawn before the load, and two loads of one level would
    // not give the same particles.
    static void UpdateAllParticleSystemsAfterLoad();
    // One step: emission, then the animator, the collider and the renderer hook of the game object.
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    // Appends `count` particles set up by the concrete emitter.
    void Emit(unsigned count, float invDeltaTime);
    // Appends one particle; rotation and angular velocity in degrees.
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy,
              const ColorRGBA32& color, float rotation, float angularVelocity);
    void ClearParticles();

    // Logs "Reading out of bounds particles" and copies nothing when the range leaves the particles.
    void ReadParticles(SimpleParticle* out, int start, int count) const;
    // Replaces the particles; keeps those with positive energy, at most kMaxParticleCount records.
    void WriteParticles(const SimpleParticle* in, int count);
    int GetParticleCount() const { return static_cast<int>(m_Particles.size()); }
    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }

    bool IsEmitting() const { return m_Emit; }
    void SetEmit(bool emit);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }
    bool IsLinked() const { return m_EmittersListNode.IsInList(); }

    void ResetEmitterPos();
    const Vector3f& GetEmitterPos() const { return m_EmitterPos; }
    const Vector3f& GetPrevEmitterPos() const { return m_PrevEmitterPos; }

    // Serialized settings (public: the scripts' bindings and the concrete emitters read them).
    float m_MinSize = 0.1f, m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f, m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f, m_MaxEmission = 50.0f;
    Vector3f m_WorldVelocity = Vector3f::zero;
    Vector3f m_LocalVelocity = Vector3f::zero;
    Vector3f m_RndVelocity = Vector3f::zero;
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_TangentVelocity = Vector3f::zero;
    float m_AngularVelocity = 0.0f;    // degrees per second
    float m_RndAngularVelocity = 0.0f; // degrees per second
    bool m_RndRotation = false;
    bool m_OneShot = false;

protected:
    // Start energy from the range (clamped to [0, 1e20]); energy gets deltaTime + 0.001 more, which the
    // animator's step of the same frame consumes.
    void InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const;
    // Where a particle born during the step starts: at a random moment of the step on the emitter's
    // velocity, plus a random share of the distance the emitter travelled.
    Vector3f RandomBirthPosition(Rand& rand, float deltaTime, const Vector3f& velocityOffset) const;
    // Adds the random velocity (turned by the emitter's rotation) and sets the random rotation and spin.
    void AddRandomMotion(Rand& rand, Particle& particle, const Matrix3x3f& rotation) const;
    void CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation, float invDeltaTime);

    Vector3f m_EmitterPos = Vector3f::zero;
    Vector3f m_PrevEmitterPos = Vector3f::zero;
    ParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;

private:
    void UpdateManagerState(bool active);

    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_UseWorldSpace = true;
    float m_EmissionFraction = 0.0f;
    bool m_FirstFrame = true;
    ListNode<ParticleEmitter> m_EmittersListNode{this};
};

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Enabled, "m_Enabled", kHintBit0);
    transfer.Transfer(m_Emit, "m_Emit", kSimpleFieldFlag);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kSimpleFieldFlag);
    transfer.Transfer(m_MaxSize, "maxSize", kSimpleFieldFlag);
    transfer.Transfer(m_MinEnergy, "minEnergy", kSimpleFieldFlag);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kSimpleFieldFlag);
    transfer.Transfer(m_MinEmission, "minEmission", kSimpleFieldFlag);
    transfer.Transfer(m_MaxEmission, "maxEmission", kSimpleFieldFlag);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kSimpleFieldFlag);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kSimpleFieldFlag);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kSimpleFieldFlag);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale", 0);
    transfer.Transfer(m_TangentVelocity, "tangentVelocity", 0);
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kSimpleFieldFlag);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kSimpleFieldFlag);
    transfer.Transfer(m_RndRotation, "rndRotation", kSimpleFieldFlag);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?", 0);
    transfer.Transfer(m_OneShot, "m_OneShot", 0);
}
