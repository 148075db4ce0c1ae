// Runtime/Dynamics/MeshCollider.h
// `MeshCollider` (class 64): a collision shape made from a Mesh, its exact triangles (a kit triangle
// mesh) or its convex hull. An unscaled collider uses the mesh's shared cooked kit mesh (cooked by the
// first collider, or at load); a scaled one, or one of a mesh edited after cooking, cooks its own and
// releases it with its shape. A change of parent re-places the shape around the kit mesh it has; a
// scale change cooks again. The mesh's deletion notice releases the shape before the mesh releases its
// cached kit meshes. With the smooth-sphere flag, spheres slide over its inner edges (the kit's smooth
// contacts). Main thread only.
#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(MeshCollider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshCollider() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int mask) override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The shape uses the mesh's shared kit mesh (not the collider's own).
    bool UsesSharedPhysicsMesh() const { return m_SharedPhysicsMesh; }
    void* GetKitMesh() const { return m_KitMesh; }
    void DidDeleteMesh() { Cleanup(); }

private:
    void CreateShape(void* kitMesh, bool convex, const Rigidbody* ignoreRigidbody);

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharedPhysicsMesh;
    PPtr<Mesh> m_Mesh;
    int m_BuiltMeshID;
    ListNode<Object> m_MeshNode;
    void* m_KitMesh;      // the shape's kit mesh (shared or own)
    bool m_KitMeshConvex; // its kind
};

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions", kNoTransferFlags);
    transfer.Transfer(m_Convex, "m_Convex", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh", kNoTransferFlags);
}
