// Runtime/Filters/Mesh/MeshFilter.h
// `MeshFilter` (class 33): holds the mesh of a game object and hands it to the game object's mesh
// renderer and mesh particle emitter whenever it is set, loaded, or a component is added. It draws
// nothing and owns nothing. The emitter is the particle area's, reached through MeshEmitterHooks (that
// area fills them; absent, the filter skips the emitter). Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/HookTable.h"

// MeshParticleEmitter::GetMesh / SetMesh of the particle area.
struct MeshEmitterHooks
{
    PPtr<Mesh> (*getMesh)(Quelt::Component& emitter) = nullptr;
    void (*setMesh)(Quelt::Component& emitter, PPtr<Mesh> mesh) = nullptr;
};
void SetMeshEmitterHooks(const MeshEmitterHooks& hooks);
const MeshEmitterHooks& GetMeshEmitterHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_MESH_EMITTER_HOOK_ENTRIES(ENTRY, T)                                                            \
    ENTRY(T, getMesh, Player, "a mesh filter hands its mesh to no emitter (both entries are needed)")        \
    ENTRY(T, setMesh, Player, "a mesh filter hands its mesh to no emitter (both entries are needed)")
QUELT_HOOK_TABLE_COVERS(MeshEmitterHooks, QUELT_MESH_EMITTER_HOOK_ENTRIES);

class MeshFilter : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(MeshFilter, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(MeshFilter)
public:
    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the mesh renderer and the mesh particle emitter unconditionally.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Hands the mesh to the receivers that hold a different one.
    void AssignMeshToRenderer();
    void SetInstantiatedMesh(Mesh* mesh);
    // The filter's own copy of its mesh (made on first call; an empty mesh when none was set).
    Mesh* GetInstantiatedMesh();

private:
    PPtr<Mesh> m_Mesh;
};

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kSimpleFieldFlag | KeepReferenceFlag);
}
