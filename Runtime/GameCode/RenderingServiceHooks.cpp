/*
 * Holds one process-wide table of function pointers and forwards rendering requests through it, so
 * callers need not link against the renderer. Each entry point tests its own pointer at the time
 * of the call, so a partly filled table works and a newly installed one takes effect at the next
 * call.
 */
#include "Runtime/GameCode/RenderingServiceHooks.h"

namespace
{
RenderingServiceHooks gRenderingServiceHooks;

// The box queries start from this value and pass it to the hook by reference, so it is also the
// result when a hook returns without writing to it.
AABB ZeroBox()
{
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}
} // namespace

void SetRenderingServiceHooks(const RenderingServiceHooks& hooks)
{
    // Replaces the whole table: an entry that is null in the argument also clears the one
    // installed before.
    gRenderingServiceHooks = hooks;
}

const RenderingServiceHooks& GetRenderingServiceHooks()
{
    return gRenderingServiceHooks;
}

namespace RenderingServices
{
bool IsRendererVisible(Quelt::Component& renderer)
{
    return gRenderingServiceHooks.isRendererVisible != nullptr &&
           gRenderingServiceHooks.isRendererVisible(&renderer);
}

void SetRendererVisible(Quelt::Component& renderer, bool visible)
{
    if (gRenderingServiceHooks.setRendererVisible != nullptr)
        gRenderingServiceHooks.setRendererVisible(&renderer, visible);
}

AABB GetRendererLocalAABB(Quelt::Component& renderer)
{
    AABB box = ZeroBox();
    if (gRenderingServiceHooks.getRendererLocalAABB != nullptr)
        gRenderingServiceHooks.getRendererLocalAABB(&renderer, box);
    return box;
}

AABB GetRendererWorldAABB(Quelt::Component& renderer)
{
    AABB box = ZeroBox();
    if (gRenderingServiceHooks.getRendererWorldAABB != nullptr)
        gRenderingServiceHooks.getRendererWorldAABB(&renderer, box);
    return box;
}

void SetRendererMaterial(Quelt::Component& renderer, Object* material, int slot)
{
    // Only the hook is tested; a null material is passed on as a valid value.
    if (gRenderingServiceHooks.setRendererMaterial != nullptr)
        gRenderingServiceHooks.setRendererMaterial(&renderer, material, slot);
}

Object* GetMeshFilterSharedMesh(Quelt::Component& meshFilter)
{
    // Null can mean either that no hook is installed or that the mesh filter has no mesh; the
    // caller can't tell which.
    if (gRenderingServiceHooks.getMeshFilterSharedMesh == nullptr)
        return nullptr;
    return gRenderingServiceHooks.getMeshFilterSharedMesh(&meshFilter);
}

void SetMeshFilterSharedMesh(Quelt::Component& meshFilter, Object* mesh)
{
    if (gRenderingServiceHooks.setMeshFilterSharedMesh != nullptr)
        gRenderingServiceHooks.setMeshFilterSharedMesh(&meshFilter, mesh);
}

AABB GetMeshLocalAABB(Object& mesh)
{
    AABB box = ZeroBox();
    if (gRenderingServiceHooks.getMeshLocalAABB != nullptr)
        gRenderingServiceHooks.getMeshLocalAABB(&mesh, box);
    return box;
}

void FlushCuller(Camera* camera)
{
    // The camera is forwarded unchecked because null is a meaningful argument here, as it is in
    // ClearIntermediateRenderers.
    if (gRenderingServiceHooks.flushCuller != nullptr)
        gRenderingServiceHooks.flushCuller(camera);
}

void ClearIntermediateRenderers(Camera* camera)
{
    if (gRenderingServiceHooks.clearIntermediateRenderers != nullptr)
        gRenderingServiceHooks.clearIntermediateRenderers(camera);
}

void UpdateAllRenderers()
{
    if (gRenderingServiceHooks.updateAllRenderers != nullptr)
        gRenderingServiceHooks.updateAllRenderers();
}
} // namespace RenderingServices
