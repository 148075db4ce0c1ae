// Runtime/Transform/Transform.h
// `Transform`: a game object's position, rotation and scale relative to its father, and
// the ordered list of its child transforms. The transforms of a scene form a forest.
//
// Contract:
// * Tree consistency: a transform with father F is listed exactly once in F's children, every child
//   names its list's owner as father, and the father relation has no cycles (`SetParent` refuses to
//   create one and returns false, changing nothing). `CheckConsistency` repairs loaded data.
// * The transform type is the classification of the local scale (`TransformType`, 1, 2, 4 or 12);
//   every scale write and every transfer recomputes it.
// * Change notification: the notifying setters clear the cached world matrix of the transform and
//   its descendants and, for every game object whose components handle kTransformChanged, send that
//   message with the change mask (`ChangeMask`; descendants always get kPositionChanged added). The
//   walk is depth first, parent before children.
// * World space (TransformWorldSpace.cpp): direct queries walk the father chain with quaternions and
//   never build matrices; the matrix queries return the accumulated TransformType with the matrix, and
//   `CalculateTransformMatrix` caches the transform's own local-to-world matrix until the next change.
// * The two "WithoutNotification" setters send no message but still invalidate the cached matrices of
//   the transform and its descendants, so a later matrix query never returns a stale pose.
// * Path lookup by slash-separated game-object names (`FindActiveTransformWithPath`,
//   `FindRelativeTransformWithPath`) answers null for anything not found or inactive, and for lookups
//   nested deeper than 2000 relative steps.
//
// Destroying a transform frees its children storage only; it neither detaches itself from its
// father nor its children (the game-object destruction code detaches the root with RemoveFromParent).
// Main thread only, except the transfer functions, which may run on the loading thread.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include <vector>

class Transform : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Transform, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Transform)
public:
    typedef std::vector<ImmediatePtr<Transform>, virtual_allocator<ImmediatePtr<Transform>>> TransformComList;
    typedef TransformComList::iterator iterator;

    // Bits of the mask carried by kTransformChanged (the value 4 is never used).
    enum ChangeMask
    {
        kPositionChanged = 1, // the world position may have changed; always set for descendants
        kRotationChanged = 2,
        kScaleChanged = 8,        // sent together with 1 and 2
        kChangedByAnimation = 16, // added by the animation system; passed through unchanged
        kParentChanged = 32
    };

    // Options of SetParent.
    enum SetParentOption
    {
        kWorldPositionStays = 1
    };

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Transform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs loaded data: non-finite pose values become 0, the rotation is normalized, a father chain
    // that comes back to this transform is cut here, a father that does not list this transform gets
    // it appended, unresolvable, foreign and repeated children are dropped (each with a logged error).
    void CheckConsistency() override;
    // Identity rotation, zero position, unit scale; no message, but the cached matrices of this
    // transform and its descendants are invalidated.
    void Reset() override;
    // 8 (kSupportsTransformChanged) when some component of the game object handles kTransformChanged.
    UInt32 CalculateSupportedMessages() override;

    // ---- local pose ------------------------------------------------------------------------------
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }

    void SetLocalPosition(const Vector3f& position);        // mask 1
    void SetLocalRotation(const Quaternionf& rotation);     // stored as given; mask 2
    void SetLocalRotationSafe(const Quaternionf& rotation); // normalized first; mask 2
    void SetLocalScale(const Vector3f& scale);              // mask 11
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale); // 11
    void SetLocalEulerAngles(const Vector3f& degrees);                                              // mask 2
    Vector3f GetLocalEulerAngles() const;                                                           // degrees
    // Rotates about a unit axis given in the father's space; mask 2.
    void RotateAroundLocal(const Vector3f& axis, float radians);
    // As RotateAroundLocal for an axis of any length; nothing for an axis shorter than the epsilon.
    void RotateAroundLocalSafe(const Vector3f& axis, float radians);

    // The transform type of the local scale (1, 2, 4 or 12).
    TransformType GetTransformType() const { return m_InternalTransformType; }
    // Reclassifies the local scale; for the animation system, which writes the local fields in place.
    void RecalculateTransformType();
    // Direct field access for the animation system's blending; it recalculates the type and notifies
    // itself afterwards.
    Vector3f& GetLocalPositionRef() { return m_LocalPosition; }
    Quaternionf& GetLocalRotationRef() { return m_LocalRotation; }
    Vector3f& GetLocalScaleRef() { return m_LocalScale; }

    // ---- hierarchy ---------------------------------------------------------------------------------
    Transform* GetParent() const { return m_Father.GetPtr(); }
    // Re-parents under newFather (null: a root). With kWorldPositionStays the world position, rotation
    // and scale diagonal are kept; otherwise the local values are. False for a cycle (the new father is
    // this transform or one of its descendants): nothing changes and nothing is sent. Setting the
    // current father moves the transform to the end of its father's children.
    bool SetParent(Transform* newFather, int options = kWorldPositionStays);
    // Takes the transform out of its father's children; the father link itself is kept.
    void RemoveFromParent();
    // The topmost ancestor, or this transform.
    Transform& GetRoot();

    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    // The child at the index (0 <= index < count); it must resolve (CheckConsistency drops those that
    // cannot).
    Transform& GetChild(int index) const { return *m_Children[index]; }
    // Position of the child in the children list, or end().
    iterator Find(const Transform* child);
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    TransformComList& GetChildrenInternal() { return m_Children; }
    // The father link as stored (for the consistency repair and the transfer tests).
    ImmediatePtr<Transform>& GetParentPtrInternal() { return m_Father; }

    // ---- notification ------------------------------------------------------------------------------
    // Clears this cache, tells the game object (when its components handle kTransformChanged) and
    // then every descendant with the mask OR kPositionChanged.
    void SendTransformChanged(int mask);
    // Clears the cache-valid flag of this transform and all its descendants; sends nothing.
    void SetCacheDirty();
    // Whether following the fathers from this transform comes back to it.
    bool IsInParentLoop();
    // Sends to the game object, then to each child's subtree (depth first, parent before children).
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    bool IsCacheValid() const { return m_CachedTransformMatrixValid; }

    // ---- world space (TransformWorldSpace.cpp) -----------------------------------------------------
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    // Directions are rotated only; scale is ignored.
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    // The diagonal of GetWorldScale: exact for pure scale chains, approximate under skew.
    Vector3f GetWorldScaleLossy() const;

    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const;

    // The local-to-world matrix and its accumulated type; cached until the next change. Writes the
    // cache from a const query: two threads must not evaluate one transform at once.
    TransformType CalculateTransformMatrix(Matrix4x4f& matrix) const;
    // World rotation and scaled position, no scale in the matrix. Not cached.
    TransformType CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const;
    // The full matrix and the product of the x scales when every scale is uniform; otherwise the
    // scale-free matrix and scale 1. Not cached.
    TransformType CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix,
                                                                 float& uniformScale) const;
    // The world scale as a matrix to apply before the scale-free matrix (identity when unscaled).
    TransformType CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const;
    // The same, only for non-uniform scale.
    TransformType CalculateTransformMatrixNonUniformScaleDelta(Matrix4x4f& matrix) const;

    void SetPosition(const Vector3f& position);        // mask 1
    void SetRotation(const Quaternionf& rotation);     // local result not normalized; 2
    void SetRotationSafe(const Quaternionf& rotation); // local result normalized; 2
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation); // 3
    // No message; the cached matrices of this transform and its descendants are invalidated.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Sets the local scale so that the world rotation-and-scale matches the matrix as closely as a
    // diagonal scale can; the rotation is not changed. Mask 11.
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // Rotates about a world axis through the transform's position; nothing for a zero axis. Mask 2.
    void RotateAroundSafe(const Vector3f& worldAxis, float radians);

private:
    void ApplyLocalRotationSafe(const Quaternionf& worldRotation);
    Vector3f WorldToFatherPosition(const Vector3f& worldPosition) const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformType m_InternalTransformType;
    TransformComList m_Children;
    ImmediatePtr<Transform> m_Father;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable TransformType m_CachedTransformType;
    mutable bool m_CachedTransformMatrixValid;
};

// The classification of a local scale: 1 identity, 2 uniform, 4 non-uniform, 12 non-uniform with
// a zero or negative component.
TransformType CalculateTransformType(const Vector3f& scale);

// The number of ancestors (0 for a root).
int GetTransformDepth(const Transform& transform);
// True when the candidate is the transform itself or one of its ancestors.
bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate);

// Absolute lookup among the active game objects ("/name" matches only root transforms).
Transform* FindActiveTransformWithPath(const char* path);
// Lookup below a transform; ".." names the father, a leading '/' turns into an absolute lookup.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path);

// Records Transform's class callbacks. Call once before the registry is initialized and
// before the placeholder classes are registered, so the real class takes the row.
void RegisterTransformClasses();

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kSimpleFieldFlag);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kSimpleFieldFlag);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kSimpleFieldFlag);
    transfer.Transfer(m_Children, "m_Children", kHintBit16 | StrongReferenceFlag | kHintBit5 | kHintBit0);
    transfer.Transfer(m_Father, "m_Father", kHintBit16 | NullIfNotRemappedFlag | kHintBit0);
    RecalculateTransformType();
}
