// Runtime/Dynamics/PrimitiveColliders.h
// The analytic colliders: `BoxCollider` (65), `SphereCollider` (135), `CapsuleCollider` (136) and
// `RaycastCollider` (140), a very thin kit capsule hanging its length below its centre.
// Each stores its sizes in local, unscaled units with a centre offset and turns them into a kit shape
// whose sizes carry the transform's lossy world scale (signs dropped) and whose pose carries the centre
// through the transform. Changing a size or the centre pushes it to the live shape, never re-creating
// it. Placement, material, trigger, layer and release are Collider's. On a body with continuous
// collision the box, sphere and capsule hand the kit a skeleton made at creation from their kit sizes
// (an 8-corner box, an octahedron, a 10-point capsule) in the shape's own frame. Non-finite sizes and centres
// are refused with a log line. Main thread only.
#pragma once
#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(BoxCollider)
public:
    BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Fits the box to the game object's local bounds when it has any (added at run time).
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                PhysicsKit::Pose& local) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // |scale x size| / 2 per axis.
    Vector3f GetGlobalExtents() const;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(SphereCollider)
public:
    SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                PhysicsKit::Pose& local) override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // The largest |scale| component times the radius, at least 0.00001.
    float GetScaledRadius() const;
    Vector3f GetGlobalCenter() const;

private:
    float m_Radius;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(CapsuleCollider)
public:
    CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                PhysicsKit::Pose& local) override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction); // 0 X, 2 Z, anything else Y
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // The kit radius (from the larger of the X and Z scales) and the distance between the cap centres
    // (from the Y scale), whatever the direction; each at least 0.00001.
    void GetGlobalExtents(float& radius, float& height) const;
    // World pose of the kit capsule, whose own axis is its local Y.
    void CalculateTransform(Vector3f& position, Quaternionf& rotation) const;

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

// A ray from its centre down its length, as a kit capsule of that height and radius 0.00001 (0.05 as
// a trigger), turned upside down. It adds no mass to its body (Rigidbody's mass skips it), and a parent
// change does not re-create it.
class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(RaycastCollider)
public:
    RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                PhysicsKit::Pose& local) override;

    float GetLength() const { return m_Length; }
    void SetLength(float length);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // |length x the Y scale|, at least 0.00001.
    float GetGlobalLength() const;
    // World pose of the kit capsule: half the length below the centre, turned upside down.
    void CalculateTransform(Vector3f& position, Quaternionf& rotation) const;

private:
    Vector3f m_Center;
    float m_Length;
};

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Size, "m_Size", kSimpleFieldFlag);
    transfer.Transfer(m_Center, "m_Center", kNoTransferFlags);
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kSimpleFieldFlag);
    transfer.Transfer(m_Center, "m_Center", kNoTransferFlags);
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kSimpleFieldFlag);
    transfer.Transfer(m_Height, "m_Height", kSimpleFieldFlag);
    transfer.Transfer(m_Direction, "m_Direction", kNoTransferFlags);
    transfer.Transfer(m_Center, "m_Center", kNoTransferFlags);
}

template <class TransferFunction> void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Center, "m_Center", kSimpleFieldFlag);
    transfer.Transfer(m_Length, "m_Length", kSimpleFieldFlag);
}
