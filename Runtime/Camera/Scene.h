// Runtime/Camera/Scene.h
// `Quelt::Scene`: the level manager (slot 17) that knows every renderer that should be drawn, as a
// node in a static or a dynamic list, and answers per camera which of them intersect the view. Nodes
// that pass get a `SceneSlot` (BaseRenderer.h) through the culler's callback; a renderer receives
// "OnBecameVisible" when its slot is made and "OnBecameInvisible" at the start of the first frame after
// one in which no camera found it (ReleaseInvisibleSlots).
//
// With visibility data (m_PVSData, our own format: Platform/Visibility) and a camera inside a view
// cell, static renderers come from the cell's list and dynamic ones are also tested against the
// cell's visible space; levels without data cull by the frustum alone.
//
// A slot released while a camera is culling or rendering (a renderer removed or destroyed from a
// script called by the cull or the render) is only detached from its node and freed at the start of
// the next frame, before any camera culls again, so a visible list never holds a freed slot; the
// render loop and the will-render walk skip slots without a node.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Plane.h"
#include <vector>

class IntermediateRenderer;
class Renderer;
struct UmbraPVSRuntime;

namespace Quelt
{
// Called once for every node that passes the tests; the last argument is true for one-frame renderers.
typedef void (*CullCallback)(void* userData, RendererNode& node, const Plane* planes, int frame,
                             bool intermediate);

struct CullParameters
{
    Vector3f viewer;
    CullCallback callback = nullptr;
    void* userData = nullptr;
    Plane* planes = nullptr; // six: left, right, bottom, top, near, far (the far one is changed and restored)
    UInt32 cullingMask = ~0u;
    const float* layerFarDistances = nullptr; // 32
    std::vector<IntermediateRenderer*>* cameraIntermediate = nullptr;
    bool useOcclusion = true;
    int frame = 0;
};

class Scene : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(Scene)
public:
    Scene(BaseAllocator* allocator, ObjectCreationMode mode);
    // Deletes the queued one-frame renderers, the visibility runtime and unlinks every node.
    ~Scene() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- called by renderers ----
    void AddIntoSpatialIndex(BaseRenderer& renderer);
    void RemoveFromSpatialIndex(RendererNode& node);
    void BoundingVolumeChanged(RendererNode& node);
    void LayerChanged(RendererNode& node);

    // ---- culling ----
    void Cull(CullParameters& parameters);

    // ---- frame loop and teardown ----
    void ReleaseInvisibleSlots(short frame);
    void ReleaseAllSlots();
    std::vector<IntermediateRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();

    // ---- visibility data ----
    void SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects);
    void InitializePVS();
    void CleanupPVS();
    bool HasPVSRuntime() const { return m_PVSRuntime != nullptr; }
    const std::vector<RendererNode*>& GetStaticNodes() const { return m_StaticNodes; }
    bool IsInStaticList(const RendererNode& node) const;

private:
    typedef List<ListNode<RendererNode>> NodeList;
    void RebuildStaticNodeArray();
    void CullList(NodeList& list, CullParameters& parameters, int cell);
    void CullStaticObjects(CullParameters& parameters, int cell);
    void CullIntermediateObjects(std::vector<IntermediateRenderer*>& renderers, CullParameters& parameters,
                                 int cell);
    bool PassesNodeTests(RendererNode& node, CullParameters& parameters, int cell, bool askRuntime);
    // Releases through a swapped list so that releasing (and its notices) may unlink nodes.
    template <class Decide> void ReleaseSlots(NodeList& list, Decide decide);

    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    std::vector<RendererNode*> m_StaticNodes;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray; // by the visibility data's numbering
    NodeList m_DynamicList;
    NodeList m_StaticList;
    std::vector<UInt8> m_PVSData;
    UmbraPVSRuntime* m_PVSRuntime = nullptr;
    bool m_StaticNodesDirty = false;
};

inline Scene* GetCullingScene()
{
    return GetScene<Scene>();
}

// Makes the node's slot (the renderer became visible) or stamps and refreshes it.
void CreateOrUpdateSceneSlot(RendererNode& node, int frame);
// How many visibility notices renderers have been sent (each may run scripts): code that keeps what it
// found across a call that may cull (a projector drawn inside the render loop) compares the count to
// know whether scripts ran meanwhile.
unsigned GetVisibilityNoticeCount();
// Returns the slot to the pool (deferred while a camera culls or renders); the renderer is told it
// became invisible unless the node left the scene.
void ReleaseRendererNodeSlot(RendererNode& node);
// Frees slots whose release waited for the cameras (the frame start, when no camera is busy).
void FreeDeferredSceneSlots();

// Non-zero while a camera culls or renders.
extern int gDebugLocked;

template <class TransferFunction> void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 1);
    transfer.Transfer(m_PVSData, "m_PVSData", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray", 0);
}
} // namespace Quelt
