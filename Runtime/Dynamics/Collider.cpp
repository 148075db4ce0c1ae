/*
 * Keeps one physics kit shape in step with a collider component. FinalizeCreate takes a filled
 * descriptor, completes and checks it, then puts the shape on the actor of the nearest active
 * Rigidbody or on a new static actor. m_Shape is the state shared by nearly all methods: null
 * means nothing is simulated, so they test it before touching the kit. The actor's user data tells
 * the two kinds of owner apart, being the Rigidbody for a body's actor and null for a static one,
 * and release, posing and message groups all branch on it.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

QUELT_IMPLEMENT_CLASS_INTERNAL(Collider, true, &Collider::InitializeClass, &Collider::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace
{
const char* const kColliderSource = "Runtime/Dynamics/Collider";
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

bool IsFinitePose(const PhysicsKit::Pose& pose)
{
    return IsFinite(pose.position) && IsFinite(pose.rotation);
}

// The kit's validity test of a filled descriptor.
bool IsValidDescription(const PhysicsKit::ShapeDescription& d)
{
    // A group is refused above 31, so layers 0 to 31 pass. The local pose tested here is the one
    // the caller left in the descriptor; the pose in a body is computed and tested later, in
    // PoseInBody.
    if (!IsFinitePose(d.localPose) || d.group > 31 || d.material == PhysicsKit::kInvalidMaterial)
        return false;
    switch (d.type)
    {
    case PhysicsKit::kShapeBox:
        // Zero half extents are accepted, so a flat box is valid, while a sphere or capsule needs
        // a radius strictly above zero.
        return IsFinite(d.halfExtents) && d.halfExtents.x >= 0.0f && d.halfExtents.y >= 0.0f &&
               d.halfExtents.z >= 0.0f;
    case PhysicsKit::kShapeSphere:
        return std::isfinite(d.radius) && d.radius > 0.0f;
    case PhysicsKit::kShapeCapsule:
        return std::isfinite(d.radius) && d.radius > 0.0f && std::isfinite(d.height) && d.height > 0.0f;
    case PhysicsKit::kShapeConvex:
        return d.convexMesh != nullptr; // the mesh shapes ask only for their kit mesh
    case PhysicsKit::kShapeMesh:
        return d.triangleMesh != nullptr;
    case PhysicsKit::kShapeWheel:
        // CheckWheelDescription answers nonzero for a wheel it refuses, hence the negation.
        return std::isfinite(d.radius) && d.radius > 0.0f && !PhysicsKit::CheckWheelDescription(d.wheel);
    }
    // A type without a case above counts as invalid.
    return false;
}

// The stay bit is tested first and wins: a mask with both the stay and the enter/exit bits gives
// 2, enter/exit alone gives 1, neither gives 0.
int ActorGroupForMessages(int mask)
{
    if (mask & Quelt::kHasCollisionStay)
        return 2;
    if (mask & Quelt::kHasCollisionEnterExit)
        return 1;
    return 0;
}
} // namespace

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Quelt::Component(allocator, mode), m_Shape(nullptr), m_IsTrigger(false)
{
}

Collider::~Collider()
{
    // Calls the non-virtual form directly, because the derived part of the object is already
    // destroyed here and a virtual Cleanup could no longer reach its override.
    CleanupShape();
}

// Collider classes not built yet (mesh, wheel and raycast colliders) stand in as placeholder objects
// under the Collider class ID: they receive these messages too, and are no Collider.
void Collider::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Collider), kLayerChanged,
        [](Object* receiver, int, MessageData&)
        {
            if (Collider* collider = dynamic_cast<Collider*>(receiver))
                collider->SetupLayer();
        },
        0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Collider), kForceRecreateCollider,
        [](Object* receiver, int, MessageData&)
        {
            if (Collider* collider = dynamic_cast<Collider*>(receiver))
                collider->Create(nullptr);
        },
        0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Collider), kTransformChanged,
        [](Object* receiver, int, MessageData& data)
        {
            // The message carries the mask of transform changes as a plain int. The call is
            // virtual, so each collider class reacts in its own way.
            if (Collider* collider = dynamic_cast<Collider*>(receiver))
                collider->TransformChanged(data.GetData<int>());
        },
        kMessagePlainValue);
}

// ---- life cycle -----------------------------------------------------------------------------------------

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
    {
        // A shape can already be live when the object is loaded again. It then still has the
        // former material and trigger flags, so the loaded values are pushed to it.
        if (m_Shape)
        {
            SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        // Does nothing when the shape above was live, so a reload does not build a second one.
        CreateShapeIfNeeded();
    }
    else
        Cleanup();
}

void Collider::Deactivate(Quelt::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Collider::Cleanup()
{
    CleanupShape();
}

// Undoes FinalizeCreate for either owner. On a body's actor only this shape is released, as the
// actor belongs to the Rigidbody and may hold other shapes. A static actor was made for this
// collider alone, so it is released whole and its shape goes with it.
void Collider::CleanupShape()
{
    if (!m_Shape)
        return;
    PhysicsKit::Actor& actor = m_Shape->GetActor();
    PhysicsKit::Shape* shape = m_Shape;
    // Read while the shape still exists; it is released last, once no shape refers to it.
    const PhysicsKit::CCDSkeleton* skeleton = shape->GetCCDSkeleton();
    // Cleared before the kit calls, so that the member does not point to a shape being released.
    m_Shape = nullptr;
    if (actor.GetUserData() != nullptr)
        actor.ReleaseShape(*shape);
    else
        actor.GetScene().ReleaseActor(actor);
    if (skeleton)
        PhysicsKit::ReleaseCCDSkeleton(*skeleton);
}

PhysicsKit::CCDSkeleton* Collider::CreateCCDSkeleton(float)
{
    return nullptr;
}

// Only replaces a live shape. A collider without one stays without one; CreateShapeIfNeeded is the
// way to get a first shape. The new Create searches for the owning body again, which is how a
// collider moves to another actor.
void Collider::ReCreate()
{
    if (!m_Shape)
        return;
    Cleanup();
    Create(nullptr);
}

// The answer can still be null: for an inactive collider, or when Create failed.
PhysicsKit::Shape* Collider::CreateShapeIfNeeded()
{
    if (!m_Shape && IsActive())
        Create(nullptr);
    return m_Shape;
}

void Collider::RecreateCollider(const Rigidbody* ignoreRigidbody)
{
    if (IsActive())
        Create(ignoreRigidbody);
}

Rigidbody* Collider::GetRigidbody() const
{
    // The cast relies on actor user data being a Rigidbody or null. Shape user data is something
    // else: FinalizeCreate stores the collider there.
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData()) : nullptr;
}

Collider* Collider::FromInstanceID(int instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<Collider*>(PPtrInstanceIDToObject(instanceID)) : nullptr;
}

// Looks on the collider's own game object first, then upwards parent by parent. An inactive or
// ignored body does not end the search: with an inactive body on the parent and an active one on
// the grandparent, the grandparent's is taken.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody)
{
    Rigidbody* own = QueryComponent<Rigidbody>();
    if (own && own->IsActive() && own != ignoreRigidbody)
        return own;
    Transform* transform = QueryComponent<Transform>();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent;
         parent = parent->GetParent())
    {
        // A transform without a game object has no components to ask, but the walk goes on above
        // it.
        if (!parent->GetGameObjectPtr())
            continue;
        Rigidbody* body = parent->QueryComponent<Rigidbody>();
        if (body && body->IsActive() && body != ignoreRigidbody)
            return body;
    }
    return nullptr;
}

void Collider::FinalizeCreate(PhysicsKit::ShapeDescription& description, bool setMaterial,
                              const Rigidbody* ignoreRigidbody)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (!scene || !GetGameObjectPtr())
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Without a manager, raycasts are taken to hit triggers, as in SetIsTrigger.
    const bool raycastsHitTriggers = manager ? manager->GetRaycastsHitTriggers() : true;
    if (m_IsTrigger)
    {
        description.flags |= PhysicsKit::kShapeTrigger;
        if (!raycastsHitTriggers)
            description.flags |= PhysicsKit::kShapeDisableRaycasting;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignoreRigidbody);
    description.userData = this;
    // When setMaterial is false the caller's own index stays in the descriptor, and the check
    // below still refuses the invalid one.
    if (setMaterial)
        description.material = static_cast<uint16_t>(GetMaterialIndex());
    description.group = static_cast<uint16_t>(GetGameObject().GetLayer());
    // Checked before any actor, shape or skeleton is made, so a refusal has nothing to undo.
    if (!IsValidDescription(description))
    {
        QUELT_LOG(kIllegalParameters, kColliderSource, kLogModeError, GetInstanceID());
        return;
    }

    if (!body)
    {
        PhysicsKit::ActorDescription actorDescription;
        actorDescription.shapes.push_back(description);
        PhysicsKit::Actor* actor = scene->CreateActor(actorDescription);
        if (!actor)
        {
            QUELT_LOG(kCouldNotCreateActor, kColliderSource, kLogModeError, GetInstanceID());
            return;
        }
        // The descriptor held exactly one shape, so it is at index 0. m_Shape must be set before
        // the next two calls, which both return at once without it.
        m_Shape = actor->GetShape(0);
        // The actor descriptor was given no pose, so the new actor is moved to the transform only
        // now.
        FetchPoseFromTransform();
        // The game object's messages may have been settled before this actor existed, so its group
        // is set from the current mask.
        SupportedMessagesDidChange(static_cast<int>(GetGameObject().GetSupportedMessages()));
        return;
    }

    const Rigidbody::CollisionDetection detection = body->GetCollisionDetectionMode();
    if (detection != Rigidbody::kDiscrete)
    {
        if (detection == Rigidbody::kContinuousDynamic)
            description.flags |= PhysicsKit::kShapeContinuousAgainstDynamic;
        // Asks for a mesh at half the shape's size: a sphere of kit radius 2 would get one of
        // radius 1. A class that makes none returns null, and dropSkeleton then does nothing.
        description.ccdSkeleton = CreateCCDSkeleton(0.5f);
    }
    // A skeleton no shape took is released here; a shape's goes with it (CleanupShape).
    const auto dropSkeleton = [&description]
    {
        if (description.ccdSkeleton)
            PhysicsKit::ReleaseCCDSkeleton(*description.ccdSkeleton);
    };
    // Comes before GetActor, so that the body has had the chance to make its actor.
    body->Create(true);
    PhysicsKit::Actor* actor = body->GetActor();
    if (!actor)
    {
        dropSkeleton();
        QUELT_LOG(kCouldNotCreateActor, kColliderSource, kLogModeError, GetInstanceID());
        return;
    }
    PhysicsKit::Pose local;
    // A pose that is not finite skips the creation; the skeleton made above is then dropped below.
    if (PoseInBody(*body, local))
    {
        description.localPose = local;
        m_Shape = actor->CreateShape(description);
    }
    if (!m_Shape)
        dropSkeleton();
    // Comes after CreateShape so that the new shape is counted. A trigger leaves the body's mass
    // alone.
    if (!m_IsTrigger)
        body->UpdateMassFromShapesKeepingMass();
}

// ---- poses ----------------------------------------------------------------------------------------------

void Collider::WorldPoseWithCentre(const Vector3f& centre, Vector3f& position, Quaternionf& rotation) const
{
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
    {
        // Without a transform the centre itself serves as the world position.
        position = centre;
        rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    position = transform->TransformPoint(centre);
    rotation = transform->GetRotation();
}

void Collider::SetGlobalPoseIfFinite(const PhysicsKit::Pose& pose)
{
    if (!IsFinitePose(pose))
    {
        QUELT_LOG(kNotFinite, kColliderSource, kLogModeError);
        return;
    }
    // Uses m_Shape without a test: callers must have checked that a shape is live.
    m_Shape->SetGlobalPose(pose);
}

void Collider::FetchPoseFromTransform()
{
    if (!m_Shape)
        return;
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return;
    PhysicsKit::Pose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    SetGlobalPoseIfFinite(pose);
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& centre)
{
    if (!m_Shape)
        return;
    PhysicsKit::Pose pose;
    WorldPoseWithCentre(centre, pose.position, pose.rotation);
    SetGlobalPoseIfFinite(pose);
}

bool Collider::PoseRelativeToBody(const Vector3f& position, const Quaternionf& rotation, Transform& body,
                                  PhysicsKit::Pose& local)
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body.GetPositionAndRotation(bodyPosition, bodyRotation);
    // Undoes the body's rotation and then its offset is gone too. With the body at (10, 0, 0)
    // turned 90 degrees about z, a point at (10, 5, 0) differs by (0, 5, 0) and becomes (5, 0, 0)
    // in the body's frame.
    const Quaternionf toBody = Inverse(bodyRotation);
    local.position = toBody * (position - bodyPosition);
    local.rotation = toBody * rotation;
    if (!IsFinitePose(local))
    {
        QUELT_LOG(kNotFinite, kColliderSource, kLogModeError);
        return false;
    }
    return true;
}

bool Collider::GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                      PhysicsKit::Pose& local)
{
    // On the body's own transform the answer is exactly the identity, with no rounding from going
    // through world space.
    if (&own == &body)
    {
        local = PhysicsKit::Pose{Vector3f::zero, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    own.GetPositionAndRotation(position, rotation);
    return PoseRelativeToBody(position, rotation, body, local);
}

bool Collider::GetRelativeToParentPositionAndRotationUtility(Transform& own, Transform& body,
                                                             const Vector3f& centre, PhysicsKit::Pose& local)
{
    // Has no shortcut for a shared transform, because a centre offset gives a local position other
    // than zero even there.
    return PoseRelativeToBody(own.TransformPoint(centre), own.GetRotation(), body, local);
}

bool Collider::PoseInBody(const Rigidbody& body, PhysicsKit::Pose& local)
{
    Transform* own = QueryComponent<Transform>();
    Transform* bodyTransform = body.QueryComponent<Transform>();
    // The pose function is virtual, so a class with a centre offset supplies its own pose.
    return own && bodyTransform && GetRelativeToParentPositionAndRotation(*own, *bodyTransform, local);
}

Rigidbody* Collider::PoseShapeInActor()
{
    Rigidbody* body = GetRigidbody();
    if (!body)
    {
        FetchPoseFromTransform();
        return nullptr;
    }
    // A body was found, so m_Shape is live. If the pose is refused, the shape keeps its former
    // local pose.
    PhysicsKit::Pose local;
    if (PoseInBody(*body, local))
        m_Shape->SetLocalPose(local);
    return body;
}

void Collider::TransformChanged(int mask)
{
    // A new parent can mean another owning body, which only a new shape can follow. The base
    // ignores the other changes.
    if (m_Shape && (mask & Transform::kParentChanged))
        ReCreate();
}

void Collider::RePoseAfterTransformChange(int mask)
{
    // The qualified name bypasses virtual dispatch, so an override of TransformChanged can call
    // this method without recursing. The shape may be gone afterwards if its re-creation failed.
    Collider::TransformChanged(mask);
    if (!m_Shape)
        return;
    // A collider on the body's own game object moves along with it, so plain movement leaves the
    // mass distribution as it was. On a child object the same movement shifts the shape within the
    // body.
    if (Rigidbody* body = PoseShapeInActor(); body && (body->GetGameObjectPtr() != GetGameObjectPtr() ||
                                                       (mask & (Transform::kScaleChanged | kOwnPoseChanged))))
        RigidbodyMassDistributionChanged();
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
}

void Collider::RePoseKeepingShape(int mask)
{
    if (!m_Shape)
        return;
    PoseShapeInActor();
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
}

// ---- material, trigger, layer ---------------------------------------------------------------------------

int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = m_Material;
    // Index 0 stands for having no material.
    return material ? material->GetMaterialIndex() : 0;
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (m_Material != material)
        m_Material = material;
    // Pushed even when the material is unchanged; AwakeFromLoad depends on that to refresh a live
    // shape.
    if (m_Shape)
        m_Shape->SetMaterial(static_cast<uint16_t>(GetMaterialIndex()));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (!m_Shape)
        return;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    const bool raycastsHitTriggers = manager ? manager->GetRaycastsHitTriggers() : true;
    m_Shape->SetFlag(PhysicsKit::kShapeTrigger, trigger);
    // Raycasts are disabled only for a trigger while the manager says they miss triggers.
    // Switching the trigger off clears both flags.
    m_Shape->SetFlag(PhysicsKit::kShapeDisableRaycasting, trigger && !raycastsHitTriggers);
    RigidbodyMassDistributionChanged();
}

void Collider::SetupLayer()
{
    if (m_Shape && GetGameObjectPtr())
        m_Shape->SetGroup(static_cast<uint16_t>(GetGameObject().GetLayer()));
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SupportedMessagesDidChange(int mask)
{
    // Only a static actor of the collider's own gets its group here; a body's actor is left
    // untouched.
    if (!m_Shape || m_Shape->GetActor().GetUserData() != nullptr)
        return;
    m_Shape->GetActor().SetGroup(static_cast<uint16_t>(ActorGroupForMessages(mask)));
}

// ---- queries --------------------------------------------------------------------------------------------

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (!m_Shape)
        return false;
    // An infinite or NaN distance becomes the largest finite float, so the kit gets a finite
    // length.
    const float distance = std::isfinite(maxDistance) ? maxDistance : std::numeric_limits<float>::max();
    PhysicsKit::QueryHit kitHit;
    if (!m_Shape->Raycast(ray.GetOrigin(), ray.GetDirection(), distance, kitHit))
        return false;
    // Written only on a hit; after a miss the caller's record is unchanged.
    hit = NxToRaycastHit(kitHit);
    return true;
}

AABB Collider::GetBounds()
{
    if (m_Shape)
    {
        Vector3f minimum, maximum;
        m_Shape->GetWorldBounds(minimum, maximum);
        // The box is built from centre and half size: corners (0, 0, 0) and (2, 4, 6) give (1, 2,
        // 3) for both.
        return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    }
    Transform* transform = QueryComponent<Transform>();
    return AABB(transform ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance)
{
    sqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape)
    {
        CalculateClosestPoint(position, GetBounds(), point, sqrDistance);
        return;
    }
    // Without a shape the box shrinks to the transform's position, so that point is itself the
    // closest one.
    Transform* transform = QueryComponent<Transform>();
    point = transform ? transform->GetPosition() : Vector3f::zero;
    sqrDistance = SqrMagnitude(point - position);
}
