// Runtime/Camera/BaseRenderer.h
// What the culling scene and the render loop see of anything drawable: `BaseRenderer` with its node
// in the culling scene (`RendererNode`) and the per-renderer record a cull makes for a visible
// renderer (`SceneSlot`). Component renderers (Renderer.h) and one-frame renderers implement it.
//
// A node is in the scene while its list link is linked; it has a slot while some camera found the
// renderer visible recently. Slots come from a fixed-block pool. Main thread only.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class BaseRenderer;
class MemoryPool;
struct SceneSlot;
namespace Quelt
{
class Material;
}

// The kinds of renderer (the batcher joins only meshes).
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererIntermediate = 7
};

// SceneSlot::m_DirtyFlags and the flags of FillSceneInfo.
enum SceneSlotFlags
{
    kSlotRemovedFromScene = 0x2, // the node left the scene: no invisible notice from the scene
    kSlotMatrixDirty = 0x4,      // matrix, inverse scale and transform type are stale
    kSlotBoundsDirty = 0x8       // the local bounds are stale
};

struct RendererNode
{
    AABB m_AABB;                 // world bounds
    SceneSlot* m_Slot = nullptr; // while visible
    BaseRenderer* m_Renderer = nullptr;
    int m_Layer = 0;
    ListNode<RendererNode> m_ListNode{this}; // in the scene's static or dynamic list
    int m_StaticIndex = -1;
};

struct SceneSlot
{
    Matrix4x4f m_WorldMatrix;       // without non-uniform scale (that part is in the bounds and the mesh)
    float m_InvScale = 1.0f;        // reciprocal of the uniform scale in m_WorldMatrix
    AABB m_LocalAABB;               // in the space of m_WorldMatrix
    RendererNode* m_Node = nullptr; // null once the renderer left the scene during a render
    UInt16 m_DirtyFlags = 0;
    SInt16 m_LastVisibleFrame = 0;
    SInt16 m_SendWillRender = 0;
    SInt16 m_TransformType = 1;

    // Blocks of one slot each, in chunks of 65536 bytes.
    static MemoryPool& GetPool();
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type) : m_RendererType(static_cast<UInt8>(type))
    {
        m_Node.m_Renderer = this;
    }
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws sub-mesh `subsetIndex` with the pass's channel assignment (matrices already set).
    virtual void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) = 0;
    // Applies per-renderer properties to material `materialIndex`; true when it did.
    virtual bool BeforeRender(int) { return false; }
    // False when BeforeRender would apply nothing, whatever the material (a draw loop may skip it).
    virtual bool HasPropertiesToApply() const { return false; }
    virtual void GetRenderData(Vector3f& position, Quaternionf& rotation) = 0;
    virtual void GetRenderData(Matrix4x4f& world, Matrix4x4f& inverse) = 0;
    virtual void GetObjectToWorldMatrix(Matrix4x4f& matrix) = 0;
    virtual void GetWorldAABB(AABB& box) = 0;
    virtual void GetLocalAABB(AABB& box) = 0;
    // Writes the renderer's state into its slot; `flags` of SceneSlotFlags say what.
    virtual void FillSceneInfo(SceneSlot* slot, int flags) = 0;
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    // Null for an empty slot.
    virtual Quelt::Material* GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchIndex() const { return 0; }
    // The component behind the renderer (null for a one-frame renderer).
    virtual Object* GetRendererObject() { return nullptr; }

    RendererType GetRendererType() const { return static_cast<RendererType>(m_RendererType); }
    // -1 for none.
    int GetLightmapIndexInt() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    // -1 and 0-255 are stored; anything else logs "Lightmap index must be less than 256" and stores none.
    void SetLightmapIndexInt(int index);
    bool IsLightmappedForRendering() const { return m_LightmapIndex < 254; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& scaleOffset) { m_LightmapTilingOffset = scaleOffset; }
    // (1, 1, 0, 0) for a statically batched renderer, whose coordinates are already combined.
    Vector4f GetLightmapSTForRendering() const;
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    bool IsVisibleInScene() const { return m_Node.m_Slot != nullptr; }
    bool IsInScene() const { return m_Node.m_ListNode.IsInList(); }
    // Leaves the culling scene; a renderer that was visible is told it became invisible.
    void RemoveFromScene();

    RendererNode& GetNode() { return m_Node; }

protected:
    RendererNode m_Node;
    UInt8 m_RendererType;
    UInt8 m_LightmapIndex = 255;
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
};
