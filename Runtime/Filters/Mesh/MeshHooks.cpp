/*
 * Forwards mesh events and collision requests through one table of function pointers, which starts
 * out all null. Each forwarder tests only its own entry, so the areas can fill theirs in any
 * order.
 */
#include "Runtime/Filters/Mesh/MeshHooks.h"

namespace
{
MeshHooks gHooks;
}

void SetMeshHooks(const MeshHooks& hooks)
{
    gHooks = hooks;
}

const MeshHooks& GetMeshHooks()
{
    return gHooks;
}

namespace MeshServices
{
void IntermediateMeshDeleted(IntermediateRenderer& renderer)
{
    if (gHooks.intermediateMeshDeleted)
        gHooks.intermediateMeshDeleted(renderer);
}

void IntermediateMeshBoundsChanged(IntermediateRenderer& renderer)
{
    if (gHooks.intermediateMeshBoundsChanged)
        gHooks.intermediateMeshBoundsChanged(renderer);
}

void* CookCollisionStream(const Mesh& mesh, bool convex)
{
    // Null stands both for a missing hook and for failed cooking, so callers need only one test.
    return gHooks.cookCollisionStream ? gHooks.cookCollisionStream(mesh, convex) : nullptr;
}

void* CreateCollisionMesh(void* stream, bool convex)
{
    return gHooks.createCollisionMesh ? gHooks.createCollisionMesh(stream, convex) : nullptr;
}

void DeleteCollisionStream(void* stream)
{
    if (gHooks.deleteCollisionStream)
        gHooks.deleteCollisionStream(stream);
}

void ReleaseCollisionMesh(void* kitMesh, bool convex)
{
    if (gHooks.releaseCollisionMesh)
        gHooks.releaseCollisionMesh(kitMesh, convex);
}
} // namespace MeshServices
