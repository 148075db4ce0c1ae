// Runtime/Camera/Renderer.h
// `Renderer` (class 25, abstract): the component base of everything that draws a game object (mesh,
// skinned-mesh, line, trail and particle renderers). It owns the serialized materials and sub-mesh
// indices, keeps the renderer's node in the culling scene in step with the component's state, turns
// the scene's visibility notices into "OnBecameVisible" / "OnBecameInvisible", and queues renderers
// whose scene state must be brought up to date before the cameras render (UpdateAllRenderers).
//
// A renderer is in the scene only while enabled, visible and on an active game object, and only after
// UpdateAllRenderers ran for it; enabling takes effect there, removals at once.
//
// Statically batched renderers (a non-empty sub-mesh index list) draw in the space of their batch
// root, or of a shared identity transform when the root is gone.
//
// The animation area tells its Animation component about visibility changes through
// RendererAnimationHooks (filled by that area; absent entries do nothing). Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/HookTable.h"
#include <vector>

class Renderer;

// What a renderer tells the Animation component that animates it.
struct RendererAnimationHooks
{
    // Animation::SetVisibleInternal(true): a renderer of it became visible.
    void (*setVisibleInternal)(Object& animation, bool visible) = nullptr;
    // Animation::CheckRendererVisibleState: a renderer became invisible or left the scene.
    void (*checkRendererVisibleState)(Object& animation) = nullptr;
    // Animation::RemoveContainedRenderer: the renderer is destroyed.
    void (*removeContainedRenderer)(Object& animation, Renderer& renderer) = nullptr;
};
void SetRendererAnimationHooks(const RendererAnimationHooks& hooks);
const RendererAnimationHooks& GetRendererAnimationHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_RENDERER_ANIMATION_HOOK_ENTRIES(ENTRY, T)                                                      \
    ENTRY(T, setVisibleInternal, Player, "nothing (the animation is not told)")                              \
    ENTRY(T, checkRendererVisibleState, Player, "nothing (the animation is not told)")                       \
    ENTRY(T, removeContainedRenderer, Player, "nothing (the animation keeps the renderer in its list)")
QUELT_HOOK_TABLE_COVERS(RendererAnimationHooks, QUELT_RENDERER_ANIMATION_HOOK_ENTRIES);

class Renderer : public Quelt::Component, public BaseRenderer
{
    REGISTER_DERIVED_CLASS(Renderer, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Renderer)
public:
    typedef std::vector<PPtr<Quelt::Material>> Materials;

    Renderer(RendererType type, BaseAllocator* allocator, ObjectCreationMode mode);
    ~Renderer() override;
    static void InitializeClass();
    static void CleanupClass();

    // ---- component ----
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    void CheckConsistency() override { HealSubsetIndices(); }
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;

    // ---- BaseRenderer ----
    void GetRenderData(Vector3f& position, Quaternionf& rotation) override;
    void GetRenderData(Matrix4x4f& world, Matrix4x4f& inverse) override;
    void GetObjectToWorldMatrix(Matrix4x4f& matrix) override;
    void GetWorldAABB(AABB& box) override;
    void FillSceneInfo(SceneSlot* slot, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    Quelt::Material* GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int index) const override;
    Object* GetRendererObject() override { return this; }
    // Brings the node in the scene up to date (added, moved, re-layered or removed).
    virtual void UpdateRenderer();

    // ---- materials and sub-mesh indices ----
    PPtr<Quelt::Material> GetMaterialPPtr(int index) const { return m_Materials[index]; }
    const Materials& GetMaterials() const { return m_Materials; }
    // An index at or above the count changes nothing.
    void SetMaterial(PPtr<Quelt::Material> material, int index);
    void SetMaterialCount(int count);
    void SetSubsetIndex(int index, int subset);
    const std::vector<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    void HealSubsetIndices();
    // The renderer's own copy of material `index` (stored in its slot); null for an index at or above
    // the count when no material is there.
    Quelt::Material* GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode);
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    // ---- state ----
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    bool ShouldBeInScene() const { return m_Enabled && m_Visible && IsActive(); }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    // Links into (true) or out of the queue of renderers to update.
    void UpdateManagerState(bool queued);
    bool IsQueuedForUpdate() const { return m_UpdateNode.IsInList(); }
    // The Animation component to tell about visibility (the animation area sets it; may be null).
    void SetAnimation(Object* animation) { m_Animation = animation; }
    Object* GetAnimation() const { return m_Animation; }

    // The transform drawn with (the batch root for statically batched renderers).
    Transform& GetTransform();
    Matrix4x4f GetLocalToWorldMatrix() { return GetTransform().GetLocalToWorldMatrix(); }
    Matrix4x4f GetWorldToLocalMatrix() { return GetTransform().GetWorldToLocalMatrix(); }

    // Updates every queued renderer (each frame before the cameras, after a level load, before a
    // render on demand).
    static void UpdateAllRenderers();
    // The renderers' shared static objects (the identity transform statically batched renderers fall
    // back to): made when the player's graphics start, released when everything is cleaned up. A
    // renderer asking before they are made, or after, gets them made on demand.
    static void InitStaticObjects();
    static void CleanupStaticObjects();

    // The transform and layer handlers (and what derived renderers call for bounds changes).
    virtual void TransformChanged(int changeMask);
    void LayerChanged();
    void BoundsChanged();

protected:
    Materials m_Materials;
    std::vector<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;

private:
    ListNode<Renderer> m_UpdateNode{this};
    Object* m_Animation = nullptr;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_BoundsDirty = true;
    bool m_LayerDirty = true;
};

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHintBit0);
    transfer.Transfer(m_CastShadows, "m_CastShadows", 0);
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows", 0);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHintBit0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHintBit0);
    transfer.Transfer(m_Materials, "m_Materials", KeepReferenceFlag);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHintBit0);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHintBit0);
}
