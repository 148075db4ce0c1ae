// Runtime/Dynamics/Collider.h
// `Collider` (abstract, class 56): gives its game object one collision shape in the physics kit. The
// shape lives on the actor of the nearest active Rigidbody on the game object or an ancestor (posed
// relative to that body), or else on a static actor of its own, posed in world space. The base keeps
// the shape's group (the layer), material, trigger flags and pose in step with the engine objects and
// releases the shape and whatever was made for it.
//
// A collider exists in the simulation exactly while its game object is active: awakening creates the
// shape, deactivation releases it. Sizes are stored unscaled and scaled by the transform's lossy world
// scale on the way into the kit (radii and lengths at least 0.00001); poses never carry scale.
// Failures log one of "This collider has some illegal parameters. ...", "Could not create actor. ..."
// or "Invalid parameter because it was infinity or nan." and leave the collider without a shape.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class CCDSkeleton;
class Shape;
struct ShapeDescription;
struct Pose;
} // namespace PhysicsKit

class PhysicMaterial;
class Rigidbody;
class Transform;
struct RaycastHit;

class Collider : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Collider, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Collider)
public:
    // A re-pose of the collider after a change of its own centre or direction.
    static constexpr int kOwnPoseChanged = static_cast<int>(0x80000000u);

    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // ---- virtual operations, in slot order ----
    // The shape's world box; the transform's position with zero extents without a shape.
    virtual AABB GetBounds();
    // Builds the shape descriptor and creates the shape; never on `ignoreRigidbody`.
    virtual void Create(const Rigidbody* ignoreRigidbody) = 0;
    // Pushes the scaled sizes to the live shape.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    // The shape's pose relative to the body's transform; false (logged) when it is not finite.
    virtual bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                        PhysicsKit::Pose& local);
    virtual void TransformChanged(int mask);
    virtual void FetchPoseFromTransform();
    // A closed mesh inside the shape (its kit sizes times `scale`, in the shape's own frame) that the kit
    // sweeps for continuous collision; null (the base) for colliders without one. The caller releases it.
    virtual PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;

    // ---- shape and owner ----
    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    PhysicsKit::Shape* CreateShapeIfNeeded();
    void RecreateCollider(const Rigidbody* ignoreRigidbody);
    // Null without a shape and for a static collider.
    Rigidbody* GetRigidbody() const;
    // The collider of an instance ID a kit report recorded: null for 0 and for one destroyed since.
    static Collider* FromInstanceID(int instanceID);
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody);

    // ---- material, trigger, layer ----
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    int GetMaterialIndex() const;
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    void SetupLayer();
    void RigidbodyMassDistributionChanged();

    // ---- queries on this collider alone ----
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance);

protected:
    // Completes and creates the shape (see the header comment for the owner search).
    void FinalizeCreate(PhysicsKit::ShapeDescription& description, bool setMaterial,
                        const Rigidbody* ignoreRigidbody);
    void FetchPoseFromTransformUtility(const Vector3f& centre);
    bool GetRelativeToParentPositionAndRotationUtility(Transform& own, Transform& body,
                                                       const Vector3f& centre, PhysicsKit::Pose& local);
    // The live shape's world pose; a pose that is not finite is refused (logged) and changes nothing.
    void SetGlobalPoseIfFinite(const PhysicsKit::Pose& pose);
    // A world pose seen from the body's transform (unscaled); false (logged) when it is not finite.
    static bool PoseRelativeToBody(const Vector3f& position, const Quaternionf& rotation, Transform& body,
                                   PhysicsKit::Pose& local);
    // The re-posing after a transform change, in one of two forms; both give the live shape its pose
    // again (through the class's own pose functions) and push its sizes on a scale change.
    // This one, of the box, sphere, capsule and mesh colliders: a parent change re-creates, and the
    // body's mass is spread again when the body sits on another game object or the scale or the
    // collider's own pose changed (before the sizes are pushed).
    void RePoseAfterTransformChange(int mask);
    // This one, of the ray and wheel colliders: the shape stays through a parent change and the mass
    // is never spread again.
    void RePoseKeepingShape(int mask);
    // Releases the shape (the base's form, also called by the destructor).
    void CleanupShape();
    // World pose of the shape of a collider posed with a centre offset.
    void WorldPoseWithCentre(const Vector3f& centre, Vector3f& position, Quaternionf& rotation) const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape;
    bool m_IsTrigger;

private:
    // The shape's pose in the body's frame from the two transforms (the class's own pose function);
    // false without either transform or when it is not finite.
    bool PoseInBody(const Rigidbody& body, PhysicsKit::Pose& local);
    // Gives the live shape its pose in its actor: in the world on a static actor of its own, else in
    // the body's frame. Answers the body (null for a static collider).
    Rigidbody* PoseShapeInActor();
};

// Colliders whose sizes scale: |value x scale|, at least this.
constexpr float kMinColliderSize = 0.00001f;

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kSimpleFieldFlag);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kSimpleFieldFlag);
}
