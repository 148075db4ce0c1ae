/*
 * Keeps a renderer's node in the culling scene in line with the component's state and supplies the
 * scene with its matrix, bounds and flags. State changes link the renderer into a shared queue;
 * UpdateAllRenderers drains that queue, and UpdateRenderer adds, refreshes or removes the node.
 * Hiding, deactivating and destroying call RemoveFromScene directly instead of waiting for the
 * queue. Transform and layer changes go straight to the scene for a node already in it and
 * otherwise set a dirty flag. Removal can run scripts through the invisibility message, so code
 * that triggers it on a live renderer takes a DestroyHold first.
 */
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/Utilities/LogAssert.h"

QUELT_IMPLEMENT_CLASS_INTERNAL(Renderer, true, &Renderer::InitializeClass, &Renderer::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace
{
RendererAnimationHooks gAnimationHooks;

// The list is created on first use and never deleted, so renderers can still unlink themselves
// while static objects are being destroyed at exit.
List<ListNode<Renderer>>& RenderersToUpdate()
{
    static List<ListNode<Renderer>>* s_List = new List<ListNode<Renderer>>;
    return *s_List;
}

// The shared identity transform of statically batched renderers whose root is gone; kept by instance
// ID, since unloading everything may destroy it first.
SInt32 gIdentityTransformID = 0;

// Makes a new transform whenever the stored ID no longer resolves, so use the returned reference
// at once and do not keep it.
Transform& IdentityTransform()
{
    Object* existing = Object::IDToPointer(gIdentityTransformID);
    if (existing != nullptr)
        return *static_cast<Transform*>(existing);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    transform->SetHideFlags(13);
    gIdentityTransformID = transform->GetInstanceID();
    return *transform;
}
} // namespace

void SetRendererAnimationHooks(const RendererAnimationHooks& hooks)
{
    gAnimationHooks = hooks;
}

const RendererAnimationHooks& GetRendererAnimationHooks()
{
    return gAnimationHooks;
}

// ---- BaseRenderer -----------------------------------------------------------------------------------

BaseRenderer::~BaseRenderer()
{
    // For a Renderer the node is normally out already, because ~Renderer removes it. This step
    // sends no invisibility notice, since the derived part that would handle it no longer exists.
    // Without a scene the node still has to leave its list, or the list would point at freed
    // memory.
    if (IsInScene())
    {
        if (Quelt::Scene* scene = Quelt::GetCullingScene())
            scene->RemoveFromSpatialIndex(m_Node);
        else
            m_Node.m_ListNode.RemoveFromList();
    }
}

// The index is kept in one byte, where 255 stands for -1. Passing 255 therefore stores the same
// value as passing -1, while 300 or -2 stores 255 and logs an error.
void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index == -1)
        m_LightmapIndex = 255;
    else if (index >= 0 && index < 256)
        m_LightmapIndex = static_cast<UInt8>(index);
    else
    {
        m_LightmapIndex = 255;
        QUELT_LOG("Lightmap index must be less than 256", "Runtime/Camera/BaseRenderer", kLogModeError);
    }
}

// A nonzero static batch index selects scale 1 and offset 0, which leave lightmap coordinates
// unchanged; the renderer's own m_LightmapTilingOffset is then ignored.
Vector4f BaseRenderer::GetLightmapSTForRendering() const
{
    return GetStaticBatchIndex() != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : m_LightmapTilingOffset;
}

void BaseRenderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    // Read before the removal, because the notice below depends on the state the node had while it
    // was in the scene.
    const bool wasVisible = m_Node.m_Slot != nullptr;
    if (Quelt::Scene* scene = Quelt::GetCullingScene())
        scene->RemoveFromSpatialIndex(m_Node);
    else
        m_Node.m_ListNode.RemoveFromList();
    // Sent last, when the node has already left, so a handler that leads back into RemoveFromScene
    // stops at the first test.
    if (wasVisible)
        RendererBecameInvisible();
}

// ---- Renderer ---------------------------------------------------------------------------------------

Renderer::Renderer(RendererType type, BaseAllocator* allocator, ObjectCreationMode mode)
    : Quelt::Component(allocator, mode), BaseRenderer(type)
{
}

Renderer::~Renderer()
{
    if (m_Animation != nullptr && gAnimationHooks.removeContainedRenderer != nullptr)
        gAnimationHooks.removeContainedRenderer(*m_Animation, *this);
    // A node left in the queue would lead UpdateAllRenderers to a destroyed renderer.
    m_UpdateNode.RemoveFromList();
    // Done here and not left to ~BaseRenderer, so that RendererBecameInvisible still runs. In a
    // destructor the virtual call reaches Renderer's own version, not an override in a derived
    // class.
    RemoveFromScene();
}

void Renderer::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Renderer), kTransformChanged,
        &MessageCallbackWithData<Renderer, int, &Renderer::TransformChanged>, kMessagePlainValue);
    Quelt::GameObject::RegisterMessageHandler(ClassID(Renderer), kLayerChanged,
                                              &MessageCallbackVoid<Renderer, &Renderer::LayerChanged>, 0);
}

void Renderer::CleanupClass()
{
    CleanupStaticObjects();
}

void Renderer::InitStaticObjects()
{
    IdentityTransform();
}

void Renderer::CleanupStaticObjects()
{
    if (Object* transform = Object::IDToPointer(gIdentityTransformID))
        DestroySingleObject(transform);
    gIdentityTransformID = 0;
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Hiding sends "OnBecameInvisible": a script destroying this renderer there waits for the end.
    DestroyHold hold(*this);
    Quelt::Component::AwakeFromLoad(mode);
    // Passing the current value changes no flag; it makes SetVisible compare the wanted state with
    // the scene again.
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    // Comes after SetVisible, which may have unlinked the node. An active renderer is queued even
    // if it is disabled or already in the scene; UpdateRenderer then decides what to do with it.
    UpdateManagerState(IsActive());
}

void Renderer::SmartReset()
{
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    // Only a node with a slot has a cached flag to correct; for others FillSceneInfo reads the
    // messages from the game object when it fills a slot.
    if (m_Node.m_Slot != nullptr)
        m_Node.m_Slot->m_SendWillRender = (mask & Quelt::kHasOnWillRenderObject) ? 1 : 0;
}

void Renderer::Deactivate(Quelt::DeactivateOperation operation)
{
    DestroyHold hold(*this);
    Quelt::Component::Deactivate(operation);
    RemoveFromScene();
    // Unlinking last also drops a queue entry made while the invisibility message was running.
    UpdateManagerState(false);
}

Transform& Renderer::GetTransform()
{
    // A renderer that is not batched must sit on a game object with a Transform, because the
    // result is dereferenced directly.
    if (m_SubsetIndices.empty())
        return *QueryComponent<Transform>();
    if (Transform* root = m_StaticBatchRoot)
        return *root;
    return IdentityTransform();
}

int Renderer::GetLayer() const
{
    Quelt::GameObject* owner = GetGameObjectPtr();
    return owner != nullptr ? owner->GetLayer() : 0;
}

// With the list {3, 5}, index 1 gives 5; with an empty list it gives 1. When the list is not
// empty, the index must be below its size.
int Renderer::GetSubsetIndex(int index) const
{
    return m_SubsetIndices.empty() ? index : static_cast<int>(m_SubsetIndices[index]);
}

void Renderer::GetRenderData(Vector3f& position, Quaternionf& rotation)
{
    Transform& transform = GetTransform();
    position = transform.GetPosition();
    rotation = transform.GetRotation();
}

void Renderer::GetRenderData(Matrix4x4f& world, Matrix4x4f& inverse)
{
    GetObjectToWorldMatrix(world);
    // This matrix leaves scale out, so it undoes only rotation and position. For an object scaled
    // uniformly by 2, the product of the two matrices still contains the factor 2.
    GetTransform().GetWorldToLocalMatrixNoScale(inverse);
}

void Renderer::GetObjectToWorldMatrix(Matrix4x4f& matrix)
{
    // The slot's matrix is the one last stored there, so a transform moved since then may not show
    // in it yet. Without a slot the matrix is computed afresh.
    if (m_Node.m_Slot != nullptr)
        matrix = m_Node.m_Slot->m_WorldMatrix;
    else
    {
        float scale;
        GetTransform().CalculateTransformMatrixDisableNonUniformScale(matrix, scale);
    }
}

void Renderer::GetWorldAABB(AABB& box)
{
    AABB local;
    GetLocalAABB(local);
    Matrix4x4f matrix;
    const TransformType type = GetTransform().CalculateTransformMatrix(matrix);
    TransformAABB(local, matrix, type, box);
}

// Rebuilds only the parts named in flags, except m_SendWillRender, which is refreshed on every
// call.
void Renderer::FillSceneInfo(SceneSlot* slot, int flags)
{
    Quelt::GameObject* owner = GetGameObjectPtr();
    slot->m_SendWillRender =
        owner != nullptr && (owner->GetSupportedMessages() & Quelt::kHasOnWillRenderObject) ? 1 : 0;
    Transform& transform = GetTransform();
    if (flags & kSlotMatrixDirty)
    {
        float uniformScale = 1.0f;
        const TransformType type =
            transform.CalculateTransformMatrixDisableNonUniformScale(slot->m_WorldMatrix, uniformScale);
        // A scale of 4 stores 0.25. A scale of zero stores 1, which avoids the division by zero.
        slot->m_InvScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
        slot->m_TransformType = static_cast<SInt16>(type);
    }
    if (flags & kSlotBoundsDirty)
    {
        AABB local;
        GetLocalAABB(local);
        Matrix4x4f scaleDelta;
        const TransformType scaleType = transform.CalculateTransformMatrixNonUniformScaleDelta(scaleDelta);
        // The slot's world matrix leaves non-uniform scale out, so that scale has to go into the
        // local box instead: a scale of (1, 2, 1) doubles the box's height.
        if (scaleType & kScaleNonUniform)
            TransformAABB(local, scaleDelta, scaleType, slot->m_LocalAABB);
        else
            slot->m_LocalAABB = local;
    }
}

void Renderer::RendererBecameVisible()
{
    // The animation is told before the scripts here; RendererBecameInvisible uses the opposite
    // order.
    if (m_Animation != nullptr && gAnimationHooks.setVisibleInternal != nullptr)
        gAnimationHooks.setVisibleInternal(*m_Animation, true);
    MessageData data;
    SendMessageAny(kBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    MessageData data;
    SendMessageAny(kBecameInvisible, data);
    // Tested only after the message, because a handler may have changed m_Animation.
    if (m_Animation != nullptr && gAnimationHooks.checkRendererVisibleState != nullptr)
        gAnimationHooks.checkRendererVisibleState(*m_Animation);
}

// ---- materials --------------------------------------------------------------------------------------

void Renderer::SetMaterial(PPtr<Quelt::Material> material, int index)
{
    if (index >= 0 && index < GetMaterialCount())
        m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize(count);
    m_Materials.shrink_to_fit();
    HealSubsetIndices();
}

void Renderer::SetSubsetIndex(int index, int subset)
{
    // The first override fills the list with each material's own index: with three materials,
    // SetSubsetIndex(1, 7) yields {0, 7, 2}. A non-empty list also marks the renderer as
    // statically batched, so GetTransform switches to the batch root, even if the index is then
    // out of range. Without materials the list stays empty and the call has no effect.
    if (m_SubsetIndices.empty())
    {
        for (int i = 0; i < GetMaterialCount(); ++i)
            m_SubsetIndices.push_back(static_cast<UInt32>(i));
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[index] = static_cast<UInt32>(subset);
}

// Gives a non-empty list the length of the material list. {4, 5} with four materials becomes {4,
// 5, 2, 3}; with one material it becomes {4}. With none it becomes empty, so the renderer no
// longer counts as batched, and adding materials later does not bring the list back.
void Renderer::HealSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<UInt32>(i);
}

Quelt::Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode)
{
    Quelt::Material* shared = index >= 0 && index < GetMaterialCount()
                                  ? static_cast<Quelt::Material*>(m_Materials[index])
                                  : nullptr;
    Quelt::Material* instance = Quelt::Material::GetInstantiatedMaterial(shared, *this, allowInEditMode);
    // When the call returns the material already in the slot, nothing is written. A new instance
    // may lie beyond the end: index 3 with one material grows the array to four, leaving slots 1
    // and 2 null.
    if (instance != shared && index >= 0)
    {
        if (GetMaterialCount() < index + 1)
            m_Materials.resize(index + 1);
        m_Materials[index] = instance;
    }
    return instance;
}

// ---- state ------------------------------------------------------------------------------------------

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Applies the new flag by making SetVisible evaluate the combined state again.
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    DestroyHold hold(*this);
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    // A renderer shown and then hidden before its update is not in the scene yet, so the call ends
    // here with the node still queued; UpdateRenderer later finds that it should not be added.
    if (should == IsInScene())
        return;
    if (should)
        UpdateManagerState(true);
    else
    {
        RemoveFromScene();
        UpdateManagerState(false);
        // RemoveFromScene reaches the animation only if the node had a slot. This call covers the
        // other case, so a renderer that was visible triggers the check twice.
        if (m_Animation != nullptr && gAnimationHooks.checkRendererVisibleState != nullptr)
            gAnimationHooks.checkRendererVisibleState(*m_Animation);
    }
}

void Renderer::UpdateManagerState(bool queued)
{
    // Returning when the state already matches keeps the node from being linked a second time.
    if (queued == m_UpdateNode.IsInList())
        return;
    if (queued)
        RenderersToUpdate().push_back(m_UpdateNode);
    else
        m_UpdateNode.RemoveFromList();
}

void Renderer::UpdateRenderer()
{
    // May be null. Nothing is added or refreshed then, but RemoveFromScene still works, as it can
    // unlink the node without a scene.
    Quelt::Scene* scene = Quelt::GetCullingScene();
    if (!ShouldBeInScene())
        RemoveFromScene();
    else if (IsInScene())
    {
        if (scene != nullptr && m_BoundsDirty)
            scene->BoundingVolumeChanged(m_Node);
        if (scene != nullptr && m_LayerDirty)
            scene->LayerChanged(m_Node);
    }
    else if (scene != nullptr)
        scene->AddIntoSpatialIndex(*this);
    m_BoundsDirty = false;
    m_LayerDirty = false;
}

void Renderer::UpdateAllRenderers()
{
    // The renderers queued so far; one that queues itself again in its update (a trail keeps ageing
    // its points) waits for the next pass instead of running forever.
    List<ListNode<Renderer>> queued;
    queued.swap(RenderersToUpdate());
    // The front is read again on every pass, because an update may destroy other waiting
    // renderers, whose destructors unlink them from this list.
    while (!queued.empty())
    {
        ListNode<Renderer>& node = queued.front();
        // Unlinked before the update: otherwise UpdateManagerState(true) inside it would see the
        // node as queued and the request for another pass would be lost.
        node.RemoveFromList();
        // Leaving the scene sends "OnBecameInvisible"; the update (of any renderer class) finishes
        // before a script's destruction of the renderer there is performed.
        Renderer& renderer = *node.GetData();
        DestroyHold hold(renderer);
        renderer.UpdateRenderer();
    }
}

// The change mask is ignored, since any change makes the scene recompute the bounds. Outside the
// scene the flag waits for UpdateRenderer.
void Renderer::TransformChanged(int)
{
    if (ShouldBeInScene() && IsInScene())
    {
        if (Quelt::Scene* scene = Quelt::GetCullingScene())
            scene->BoundingVolumeChanged(m_Node);
    }
    else
        m_BoundsDirty = true;
}

void Renderer::LayerChanged()
{
    if (ShouldBeInScene() && IsInScene())
    {
        if (Quelt::Scene* scene = Quelt::GetCullingScene())
            scene->LayerChanged(m_Node);
    }
    else
        m_LayerDirty = true;
}

void Renderer::BoundsChanged()
{
    // Goes through the virtual handler, so a derived override of TransformChanged also receives
    // bounds changes, with a mask of 0.
    TransformChanged(0);
}
