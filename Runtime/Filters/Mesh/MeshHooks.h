// Runtime/Filters/Mesh/MeshHooks.h
// What a mesh asks of the areas built above it: the render loop's one-frame renderers that draw a
// mesh (told when it is deleted or its bounds change) and the physics area's collision cooking
// (cooked streams made on the loading thread, kit meshes made from them on the main thread, and their
// release). A private table: each area fills only its own entries (get, change, set), and the entry
// points below say what an absent hook answers. The cooked streams and kit meshes are opaque here.
#pragma once
#include "Runtime/Utilities/HookTable.h"

class Mesh;
class IntermediateRenderer;

struct MeshHooks
{
    // Render loop: the one-frame renderer drops its reference to the mesh being destroyed.
    void (*intermediateMeshDeleted)(IntermediateRenderer& renderer) = nullptr;
    // Render loop: the one-frame renderer's mesh changed its bounds.
    void (*intermediateMeshBoundsChanged)(IntermediateRenderer& renderer) = nullptr;
    // Physics, loading thread: the mesh's collision triangles cooked into a stream (convex hull or
    // triangle mesh); null when cooking fails.
    void* (*cookCollisionStream)(const Mesh& mesh, bool convex) = nullptr;
    // Physics, main thread: the kit mesh loaded from a cooked stream (null when it cannot be); the
    // stream stays the caller's.
    void* (*createCollisionMesh)(void* stream, bool convex) = nullptr;
    // Physics: frees a cooked stream.
    void (*deleteCollisionStream)(void* stream) = nullptr;
    // Physics, main thread: releases a kit mesh of the mesh's cache.
    void (*releaseCollisionMesh)(void* kitMesh, bool convex) = nullptr;
};

void SetMeshHooks(const MeshHooks& hooks);
const MeshHooks& GetMeshHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_MESH_HOOK_ENTRIES(ENTRY, T)                                                                    \
    ENTRY(T, intermediateMeshDeleted, Player, "nothing")                                                     \
    ENTRY(T, intermediateMeshBoundsChanged, Player, "nothing")                                               \
    ENTRY(T, cookCollisionStream, Player, "null (nothing cooked)")                                           \
    ENTRY(T, createCollisionMesh, Player, "null")                                                            \
    ENTRY(T, deleteCollisionStream, Player, "nothing")                                                       \
    ENTRY(T, releaseCollisionMesh, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(MeshHooks, QUELT_MESH_HOOK_ENTRIES);

namespace MeshServices
{
void IntermediateMeshDeleted(IntermediateRenderer& renderer);       // absent: nothing
void IntermediateMeshBoundsChanged(IntermediateRenderer& renderer); // absent: nothing
void* CookCollisionStream(const Mesh& mesh, bool convex);           // absent: null (nothing cooked)
void* CreateCollisionMesh(void* stream, bool convex);               // absent: null
void DeleteCollisionStream(void* stream);                           // absent: nothing
void ReleaseCollisionMesh(void* kitMesh, bool convex);              // absent: nothing
} // namespace MeshServices
