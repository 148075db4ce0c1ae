/*
 * Registers the mesh class and lets the rendering services ask for a mesh's bounds through a plain
 * Object pointer.
 */
#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"

int RegisterClass_Mesh();

namespace
{
void GetMeshLocalAABB(Object* mesh, AABB& box)
{
    // A null or non-mesh object gets a zero-size box at the origin, so the cast below only sees
    // meshes.
    if (mesh != nullptr && mesh->IsDerivedFrom(ClassID(Mesh)))
        box = static_cast<Mesh*>(mesh)->GetBounds();
    else
        box = AABB(Vector3f::zero, Vector3f::zero);
}
} // namespace

void InstallMeshServiceHooks()
{
    RenderingServiceHooks hooks = GetRenderingServiceHooks();
    hooks.getMeshLocalAABB = &GetMeshLocalAABB;
    SetRenderingServiceHooks(hooks);
}

void RegisterMeshClasses()
{
    RegisterClass_Mesh();
    InstallMeshServiceHooks();
}
