/*
 * Renderers sit as nodes in a static or a dynamic list, and Cull hands those that pass the layer,
 * frustum and visibility tests to the camera's callback. CreateOrUpdateSceneSlot makes and stamps
 * slots, and ReleaseInvisibleSlots takes back those whose stamp is not the given frame.
 * InitializePVS loads visibility data and flags the static array, the next Cull fills that array,
 * and CleanupPVS turns static nodes dynamic again. Notices to renderers can run scripts that
 * change the lists, so the bookkeeping is finished before a notice goes out.
 */
#include "Runtime/Camera/Scene.h"
#include "Platform/Visibility/VisibilityRuntime.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/MemoryPool.h"
#include <cstdlib>

namespace Quelt
{
IMPLEMENT_CLASS(Scene)
IMPLEMENT_OBJECT_SERIALIZE(Scene)

int gDebugLocked = 0;

namespace
{
// Raised just before a renderer is told that it became visible or invisible. It may wrap, so
// compare two readings for equality, not for order.
unsigned s_VisibilityNotices = 0;

// Slots released while a camera was busy: detached from their nodes, freed when it is done.
std::vector<SceneSlot*>& DeferredSlots()
{
    static std::vector<SceneSlot*> s_Slots;
    return s_Slots;
}
} // namespace

void FreeDeferredSceneSlots()
{
    std::vector<SceneSlot*>& deferred = DeferredSlots();
    for (SceneSlot* slot : deferred)
        SceneSlot::GetPool().Deallocate(slot);
    deferred.clear();
}

// ---- slots ------------------------------------------------------------------------------------------

unsigned GetVisibilityNoticeCount()
{
    return s_VisibilityNotices;
}

void CreateOrUpdateSceneSlot(RendererNode& node, int frame)
{
    if (SceneSlot* slot = node.m_Slot)
    {
        // The stamp keeps the low 16 bits of the frame, and ReleaseInvisibleSlots takes a short as
        // well, so the two still match after a wrap: frame 40000 is stored as -25536 and compared
        // with -25536.
        slot->m_LastVisibleFrame = static_cast<SInt16>(frame);
        const int stale = slot->m_DirtyFlags & (kSlotMatrixDirty | kSlotBoundsDirty);
        if (stale != 0)
        {
            node.m_Renderer->FillSceneInfo(slot, stale);
            slot->m_DirtyFlags &= ~(kSlotMatrixDirty | kSlotBoundsDirty);
        }
        return;
    }
    SceneSlot* slot = new (SceneSlot::GetPool().Allocate()) SceneSlot;
    slot->m_InvScale = 1.0f;
    slot->m_LastVisibleFrame = static_cast<SInt16>(frame);
    slot->m_Node = &node;
    slot->m_DirtyFlags = 0;
    slot->m_SendWillRender = 0;
    // The slot is attached and filled before the notice, because a script run by the notice may
    // remove the renderer, and RemoveFromSpatialIndex must then find the slot to release it.
    // Nothing may touch the node or the slot after the notice.
    node.m_Slot = slot;
    node.m_Renderer->FillSceneInfo(slot, kSlotMatrixDirty | kSlotBoundsDirty);
    ++s_VisibilityNotices;
    node.m_Renderer->RendererBecameVisible();
}

void ReleaseRendererNodeSlot(RendererNode& node)
{
    SceneSlot* slot = node.m_Slot;
    if (slot == nullptr)
        return;
    // Cleared before the notice so that a nested release of the same node stops at the null check
    // instead of freeing the slot twice. The removed flag is read before the slot can go back to
    // the pool.
    node.m_Slot = nullptr;
    const bool removed = (slot->m_DirtyFlags & kSlotRemovedFromScene) != 0;
    // A camera's visible list or render records may still point at the slot.
    slot->m_Node = nullptr;
    if (gDebugLocked != 0)
        DeferredSlots().push_back(slot);
    else
        SceneSlot::GetPool().Deallocate(slot);
    if (!removed)
    {
        ++s_VisibilityNotices;
        node.m_Renderer->RendererBecameInvisible();
    }
}

// ---- the scene --------------------------------------------------------------------------------------

Scene::Scene(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode) {}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    CleanupPVS();
    for (NodeList* list : {&m_DynamicList, &m_StaticList})
    {
        while (!list->empty())
        {
            // Unlinked first: the renderer told it became invisible may be destroyed at once.
            RendererNode& node = *list->front();
            list->front().RemoveFromList();
            DestroyHold hold(node.m_Renderer->GetRendererObject());
            ReleaseRendererNodeSlot(node);
        }
    }
}

void Scene::AwakeFromLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeFromLoad(mode);
    InitializePVS();
}

// A new node starts in the dynamic list even when the visibility data names its renderer. It turns
// static only in RebuildStaticNodeArray, which runs in the first Cull after InitializePVS has
// loaded data.
void Scene::AddIntoSpatialIndex(BaseRenderer& renderer)
{
    RendererNode& node = renderer.GetNode();
    renderer.GetWorldAABB(node.m_AABB);
    node.m_Slot = nullptr;
    node.m_Renderer = &renderer;
    node.m_Layer = renderer.GetLayer();
    m_DynamicList.push_back(node.m_ListNode);
}

void Scene::RemoveFromSpatialIndex(RendererNode& node)
{
    if (node.m_Slot != nullptr)
    {
        node.m_Slot->m_DirtyFlags |= kSlotRemovedFromScene;
        ReleaseRendererNodeSlot(node);
    }
    node.m_ListNode.RemoveFromList();
    // The entry is emptied, not erased: the runtime names objects by position, and erasing would
    // shift the later ones onto wrong numbers.
    if (node.m_StaticIndex != -1 && static_cast<size_t>(node.m_StaticIndex) < m_StaticNodes.size())
        m_StaticNodes[node.m_StaticIndex] = nullptr;
}

void Scene::BoundingVolumeChanged(RendererNode& node)
{
    node.m_Renderer->GetWorldAABB(node.m_AABB);
    if (node.m_Slot != nullptr)
        node.m_Slot->m_DirtyFlags |= kSlotMatrixDirty | kSlotBoundsDirty;
}

void Scene::LayerChanged(RendererNode& node)
{
    node.m_Layer = node.m_Renderer->GetLayer();
}

bool Scene::IsInStaticList(const RendererNode& node) const
{
    for (const ListNode<RendererNode>& entry : m_StaticList)
    {
        if (entry.GetData() == &node)
            return true;
    }
    return false;
}

// ---- culling ----------------------------------------------------------------------------------------

bool Scene::PassesNodeTests(RendererNode& node, CullParameters& parameters, int cell, bool askRuntime)
{
    // The range check comes first because the layer is used both as a shift count and as an index
    // into layerFarDistances, which must hold 32 entries. Layer 5 passes when the mask contains 1
    // << 5, which is 32.
    if (node.m_Layer < 0 || node.m_Layer >= 32 || (parameters.cullingMask & (1u << node.m_Layer)) == 0)
        return false;
    // The shared far plane is set for this node's layer and left that way, so the callback gets
    // planes that fit its node; Cull puts the camera's own distance back at the end.
    parameters.planes[5].distance = parameters.layerFarDistances[node.m_Layer];
    if (!IntersectAABBFrustumFull(node.m_AABB, parameters.planes))
        return false;
    // Nodes taken from the cell's own list come with askRuntime false, since the runtime has
    // already named them visible.
    if (askRuntime && m_PVSRuntime != nullptr && cell != -1)
    {
        const Vector3f minimum = node.m_AABB.GetMin(), maximum = node.m_AABB.GetMax();
        const float low[3] = {minimum.x, minimum.y, minimum.z};
        const float high[3] = {maximum.x, maximum.y, maximum.z};
        if (!UmbraPVS_isAABBVisible(m_PVSRuntime, cell, low, high))
            return false;
    }
    return true;
}

void Scene::CullList(NodeList& list, CullParameters& parameters, int cell)
{
    // The callback's notices run scripts, which may remove or destroy any renderer, the ones not yet
    // walked included: walk a swapped list, moving each node back before its turn.
    NodeList pending;
    // Renderers added by a script during the walk join the member list and not the swapped one, so
    // they are not visited in this pass.
    pending.swap(list);
    while (!pending.empty())
    {
        ListNode<RendererNode>& entry = pending.front();
        list.push_back(entry);
        RendererNode& node = *entry;
        if (PassesNodeTests(node, parameters, cell, true))
            parameters.callback(parameters.userData, node, parameters.planes, parameters.frame, false);
    }
}

void Scene::CullStaticObjects(CullParameters& parameters, int cell)
{
    const int count = UmbraPVS_getVisibleObjectCount(m_PVSRuntime, cell);
    if (count <= 0)
        return;
    constexpr int kStackIndices = 2000 / sizeof(int32_t);
    int32_t stackIndices[kStackIndices];
    std::vector<int32_t> heapIndices;
    int32_t* indices = stackIndices;
    // 2000 bytes hold 500 indices of 4 bytes: 499 visible objects use the stack array, 500 or more
    // use the vector.
    if (count >= kStackIndices)
    {
        heapIndices.resize(count);
        indices = heapIndices.data();
    }
    UmbraPVS_getVisibleObjects(m_PVSRuntime, cell, indices);
    for (int i = 0; i < count; ++i)
    {
        // Indices beyond the array are skipped: the data and the array are made together.
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= m_StaticNodes.size())
            continue;
        // Read at its turn, not gathered beforehand: a callback may remove a renderer, and
        // RemoveFromSpatialIndex then leaves null here.
        RendererNode* node = m_StaticNodes[indices[i]];
        if (node != nullptr && PassesNodeTests(*node, parameters, cell, false))
            parameters.callback(parameters.userData, *node, parameters.planes, parameters.frame, false);
    }
}

void Scene::CullIntermediateObjects(std::vector<IntermediateRenderer*>& renderers, CullParameters& parameters,
                                    int cell)
{
    // Indexing with a fresh size each turn stays valid when a callback queues more renderers and
    // the vector reallocates; the added ones are visited in the same pass.
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        RendererNode& node = renderers[i]->GetNode();
        if (PassesNodeTests(node, parameters, cell, true))
            parameters.callback(parameters.userData, node, parameters.planes, parameters.frame, true);
    }
}

void Scene::Cull(CullParameters& parameters)
{
    if (m_StaticNodesDirty)
    {
        m_StaticNodesDirty = false;
        RebuildStaticNodeArray();
    }
    const float farDistance = parameters.planes[5].distance;
    // Cell -1 stands for no data, a camera that opts out or a viewer outside the view cells. The
    // static list is then walked whole with the frustum test; otherwise only the cell's objects
    // are considered.
    int cell = -1;
    if (m_PVSRuntime != nullptr && parameters.useOcclusion)
    {
        const float viewer[3] = {parameters.viewer.x, parameters.viewer.y, parameters.viewer.z};
        cell = UmbraPVS_getViewCellHandle(m_PVSRuntime, viewer);
    }
    if (cell != -1)
        CullStaticObjects(parameters, cell);
    else
        CullList(m_StaticList, parameters, -1);
    CullList(m_DynamicList, parameters, cell);
    CullIntermediateObjects(m_IntermediateRenderers, parameters, cell);
    if (parameters.cameraIntermediate != nullptr)
        CullIntermediateObjects(*parameters.cameraIntermediate, parameters, cell);
    parameters.planes[5].distance = farDistance;
}

// ---- slots per frame --------------------------------------------------------------------------------

template <class Decide> void Scene::ReleaseSlots(NodeList& list, Decide decide)
{
    NodeList pending;
    pending.swap(list);
    while (!pending.empty())
    {
        ListNode<RendererNode>& entry = pending.front();
        list.push_back(entry);
        RendererNode& node = *entry;
        // Tested when the node's turn comes, because an earlier notice may already have released
        // its slot.
        if (node.m_Slot != nullptr && decide(*node.m_Slot))
        {
            // The renderer finishes its notice (of any renderer class) before a script destroys it.
            DestroyHold hold(node.m_Renderer->GetRendererObject());
            ReleaseRendererNodeSlot(node);
        }
    }
}

void Scene::ReleaseInvisibleSlots(short frame)
{
    if (gDebugLocked == 0)
        FreeDeferredSceneSlots();
    auto stale = [frame](const SceneSlot& slot) { return slot.m_LastVisibleFrame != frame; };
    ReleaseSlots(m_StaticList, stale);
    ReleaseSlots(m_DynamicList, stale);
}

void Scene::ReleaseAllSlots()
{
    auto every = [](const SceneSlot&) { return true; };
    ReleaseSlots(m_StaticList, every);
    ReleaseSlots(m_DynamicList, every);
    if (gDebugLocked == 0)
        FreeDeferredSceneSlots();
}

void Scene::ClearIntermediateRenderers()
{
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
}

// ---- visibility data --------------------------------------------------------------------------------

void Scene::SetPVSData(const std::vector<UInt8>& data, const std::vector<PPtr<Renderer>>& objects)
{
    m_PVSData = data;
    m_PVSObjectsArray = objects;
    InitializePVS();
}

void Scene::RebuildStaticNodeArray()
{
    // Position i here is the runtime's number i. With objects A, a missing one and C, the array
    // becomes A, null, C, and C gets static index 2. A renderer that is not in the scene leaves
    // null too.
    m_StaticNodes.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i)
    {
        Renderer* renderer = m_PVSObjectsArray[i];
        if (renderer == nullptr || !renderer->IsInScene())
            continue;
        RendererNode& node = renderer->GetNode();
        m_StaticList.push_back(node.m_ListNode);
        node.m_StaticIndex = static_cast<int>(i);
        m_StaticNodes[i] = &node;
    }
}

void Scene::InitializePVS()
{
    CleanupPVS();
    if (m_PVSData.empty())
        return;
    const int size = UmbraPVS_getDataSize(m_PVSData.data(), static_cast<int>(m_PVSData.size()));
    if (size <= 0)
        return;
    m_PVSRuntime = static_cast<UmbraPVSRuntime*>(std::malloc(size));
    UmbraPVS_load(m_PVSRuntime, m_PVSData.data(), static_cast<int>(m_PVSData.size()));
    m_StaticNodesDirty = true;
}

void Scene::CleanupPVS()
{
    if (m_PVSRuntime != nullptr)
    {
        UmbraPVS_destroy(m_PVSRuntime);
        std::free(m_PVSRuntime);
        m_PVSRuntime = nullptr;
    }
    while (!m_StaticList.empty())
    {
        ListNode<RendererNode>& entry = m_StaticList.front();
        // Index -1 tells RemoveFromSpatialIndex that the node has no entry in the array. Slots are
        // left alone, so dropping the data sends no notices.
        entry->m_StaticIndex = -1;
        m_DynamicList.push_back(entry);
    }
    m_StaticNodes.clear();
}
} // namespace Quelt

MemoryPool& SceneSlot::GetPool()
{
    // Never destroyed: a scene torn down at exit still returns its slots.
    static MemoryPool* s_Pool = new MemoryPool(false, "SceneSlot", sizeof(SceneSlot), 65536);
    return *s_Pool;
}
