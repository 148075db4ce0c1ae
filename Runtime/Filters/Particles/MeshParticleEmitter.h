// Runtime/Filters/Particles/MeshParticleEmitter.h
// `MeshParticleEmitter` (class 87): spawns particles on the vertices (at random or walked in order) or
// on random points of the triangles of the first sub-mesh of a mesh, with an optional speed along the
// surface normal. The game object's mesh filter hands the mesh over. Every draw comes from
// gMeshEmitterRand. When no particle can be placed (no mesh, an empty first sub-mesh, no vertices,
// 32-bit indices, a strip without a proper triangle) the particles just added are dropped again.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE(MeshParticleEmitter)
public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetVertexCursor() const { return m_VertexCursor; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false; // walk the vertices in order; takes precedence over triangles
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

private:
    PPtr<Mesh> m_Mesh;
    int m_VertexCursor = 0; // next vertex of the walk; not saved
};

// Three weights uniform over a triangle (two draws).
Vector3f RandomBarycentricCoord(Rand& rand);

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles", 0);
    transfer.Transfer(m_Systematic, "m_Systematic", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity", 0);
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity", 0);
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
}
