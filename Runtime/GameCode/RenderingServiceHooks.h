// Runtime/GameCode/RenderingServiceHooks.h
// What the engine core and the areas above it ask of renderers, mesh filters, meshes and the render
// loop, as a table of hooks that the rendering and mesh subsystems fill at start-up (those classes
// live in higher libraries). The render loop's questions that several areas ask (the culler flush,
// the one-frame renderers, the renderer updates) are answered here once, for the frame loop, the level
// load and the cameras alike. Several areas fill this table: each sets only its own entries (get, set
// its entries, SetRenderingServiceHooks). Every hook may be left null; the entry points below say what
// an absent hook answers: no renderer is visible, no mesh filter holds a mesh, and the setters do
// nothing.
//
// Renderers (and derived classes) and mesh filters are passed as components, meshes and materials as
// objects. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/HookTable.h"

class Camera;

struct RenderingServiceHooks
{
    // Renderer::GetVisible: the renderer's visible flag.
    bool (*isRendererVisible)(Quelt::Component* renderer) = nullptr;
    // Renderer::SetVisible: stores the flag and updates the renderer's membership in the culling scene.
    void (*setRendererVisible)(Quelt::Component* renderer, bool visible) = nullptr;
    // BaseRenderer::GetLocalAABB: the renderer's box in its own space.
    void (*getRendererLocalAABB)(Quelt::Component* renderer, AABB& box) = nullptr;
    // Renderer::GetWorldAABB: the renderer's world-space box.
    void (*getRendererWorldAABB)(Quelt::Component* renderer, AABB& box) = nullptr;
    // Renderer::SetMaterial: stores the material (may be null) in that slot.
    void (*setRendererMaterial)(Quelt::Component* renderer, Object* material, int slot) = nullptr;
    // MeshFilter::GetSharedMesh: the mesh filter's mesh, or null.
    Object* (*getMeshFilterSharedMesh)(Quelt::Component* meshFilter) = nullptr;
    // MeshFilter::SetSharedMesh: stores the mesh and hands it to the game object's mesh renderer and
    // mesh particle emitter.
    void (*setMeshFilterSharedMesh)(Quelt::Component* meshFilter, Object* mesh) = nullptr;
    // Mesh::m_LocalAABB: the mesh's box in mesh space.
    void (*getMeshLocalAABB)(Object* mesh, AABB& box) = nullptr;

    // ---- the render loop ----
    // Forgets what the camera's culler knows (the camera left the render manager); a null camera:
    // Culler::FlushAll, every camera's (a level is destroyed).
    void (*flushCuller)(Camera* camera) = nullptr;
    // Drops the one-frame renderers queued for the camera; a null camera: every camera's (the end of
    // a frame).
    void (*clearIntermediateRenderers)(Camera* camera) = nullptr;
    // Renderer::UpdateAllRenderers (each frame, after a level load, before a render on demand).
    void (*updateAllRenderers)() = nullptr;
};

// Installs the hooks (copied); called again with a default table when the subsystems shut down.
void SetRenderingServiceHooks(const RenderingServiceHooks& hooks);
const RenderingServiceHooks& GetRenderingServiceHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_RENDERING_SERVICE_HOOK_ENTRIES(ENTRY, T)                                                       \
    ENTRY(T, isRendererVisible, Player, "false")                                                             \
    ENTRY(T, setRendererVisible, Player, "nothing")                                                          \
    ENTRY(T, getRendererLocalAABB, Player, "the zero box")                                                   \
    ENTRY(T, getRendererWorldAABB, Player, "the zero box")                                                   \
    ENTRY(T, setRendererMaterial, Player, "nothing")                                                         \
    ENTRY(T, getMeshFilterSharedMesh, Player, "null")                                                        \
    ENTRY(T, setMeshFilterSharedMesh, Player, "nothing")                                                     \
    ENTRY(T, getMeshLocalAABB, Player, "the zero box")                                                       \
    ENTRY(T, flushCuller, Player, "nothing")                                                                 \
    ENTRY(T, clearIntermediateRenderers, Player, "nothing")                                                  \
    ENTRY(T, updateAllRenderers, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(RenderingServiceHooks, QUELT_RENDERING_SERVICE_HOOK_ENTRIES);

namespace RenderingServices
{
bool IsRendererVisible(Quelt::Component& renderer);                               // absent: false
void SetRendererVisible(Quelt::Component& renderer, bool visible);                // absent: nothing
AABB GetRendererLocalAABB(Quelt::Component& renderer);                            // absent: the zero box
AABB GetRendererWorldAABB(Quelt::Component& renderer);                            // absent: the zero box
void SetRendererMaterial(Quelt::Component& renderer, Object* material, int slot); // absent: nothing
Object* GetMeshFilterSharedMesh(Quelt::Component& meshFilter);                    // absent: null
void SetMeshFilterSharedMesh(Quelt::Component& meshFilter, Object* mesh);         // absent: nothing
AABB GetMeshLocalAABB(Object& mesh);                                              // absent: the zero box
void FlushCuller(Camera* camera);                // null camera: every culler; absent: nothing
void ClearIntermediateRenderers(Camera* camera); // null camera: every camera's; absent: nothing
void UpdateAllRenderers();                       // absent: nothing
} // namespace RenderingServices
