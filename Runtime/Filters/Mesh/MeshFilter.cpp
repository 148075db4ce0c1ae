/*
 * Keeps a game object's renderer and particle emitter on the filter's mesh. Setting a mesh pushes
 * it to both unconditionally, while loading or adding a component pushes it only to a receiver
 * that holds another one. The emitter is reached through a hook table that counts as absent unless
 * both of its entries are filled.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

IMPLEMENT_CLASS_HAS_INIT(MeshFilter)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
MeshEmitterHooks gEmitterHooks;

// The game object's mesh particle emitter, when the particle area can be asked about it.
Quelt::Component* FindMeshParticleEmitter(Quelt::GameObject& owner)
{
    if (gEmitterHooks.getMesh == nullptr || gEmitterHooks.setMesh == nullptr)
        return nullptr;
    return owner.QueryComponentImplementation(ClassID(MeshParticleEmitter));
}
} // namespace

void SetMeshEmitterHooks(const MeshEmitterHooks& hooks)
{
    // Replaces the whole table, so a caller that changes one entry has to start from a copy of
    // GetMeshEmitterHooks().
    gEmitterHooks = hooks;
}

const MeshEmitterHooks& GetMeshEmitterHooks()
{
    return gEmitterHooks;
}

MeshFilter::MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode)
{
}

void MeshFilter::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshFilter), kDidAddComponent,
        &MessageCallbackVoid<MeshFilter, &MeshFilter::AssignMeshToRenderer>, 0);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Quelt::Component::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    Quelt::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr)
        return;
    if (MeshRenderer* renderer = owner->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(m_Mesh);
    if (Quelt::Component* emitter = FindMeshParticleEmitter(*owner))
        gEmitterHooks.setMesh(*emitter, m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Quelt::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr)
        return;
    MeshRenderer* renderer = owner->QueryComponent<MeshRenderer>();
    // The comparison leaves a receiver that already holds this mesh untouched, since this runs for
    // each component added to the object.
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    Quelt::Component* emitter = FindMeshParticleEmitter(*owner);
    if (emitter != nullptr && gEmitterHooks.getMesh(*emitter) != m_Mesh)
        gEmitterHooks.setMesh(*emitter, m_Mesh);
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh));
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::GetInstantiatedMesh(m_Mesh, *this);
    // Differing instance IDs mean the call answered a mesh other than the stored one. Storing it
    // through SetSharedMesh moves the renderer and emitter to it too; otherwise they would go on
    // showing the old mesh.
    if (instance != nullptr && instance->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(instance));
    return instance;
}
