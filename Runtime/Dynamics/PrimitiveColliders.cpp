#include "Runtime/Dynamics/PrimitiveColliders.h"

#include "Runtime/Dynamics/LoadedValues.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_CLASS(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_CLASS(CapsuleCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
IMPLEMENT_CLASS(RaycastCollider)
IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

namespace
{
const char* const kPrimitiveSource = "Runtime/Dynamics/PrimitiveColliders";

Vector3f WorldScale(const Quelt::Component& component)
{
    Transform* transform = component.QueryComponent<Transform>();
    return transform ? transform->GetWorldScaleLossy() : Vector3f::one;
}

Vector3f Absolute(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// The kit capsule's own axis is its local Y; this turns it onto the collider's direction.
Quaternionf CapsuleAxisRotation(int direction)
{
    const float half = 0.70710678f;
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, half, half); // a quarter turn about Z
    if (direction == 2)
        return Quaternionf(half, 0.0f, 0.0f, half); // a quarter turn about X
    return Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);     // a half turn about X
}

bool LocalBounds(Quelt::Component& component, AABB& bounds)
{
    Quelt::GameObject* owner = component.GetGameObjectPtr();
    return owner && CalculateLocalAABB(*owner, bounds);
}
} // namespace

// ---- box ------------------------------------------------------------------------------------------------

BoxCollider::BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::SmartReset()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetSize(Vector3f::one);
        SetCenter(Vector3f::zero);
    }
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CheckLoadedVector(m_Size, Vector3f(1.0f, 1.0f, 1.0f), *this, "size");
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    // A live shape takes the stored values again (a clone or a script may have changed them).
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
    }
    Super::AwakeFromLoad(mode);
}

Vector3f BoxCollider::GetGlobalExtents() const
{
    const Vector3f s = WorldScale(*this);
    return Absolute(Vector3f(s.x * m_Size.x, s.y * m_Size.y, s.z * m_Size.z) * 0.5f);
}

void BoxCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    PhysicsKit::ShapeDescription description;
    description.type = PhysicsKit::kShapeBox;
    description.halfExtents = GetGlobalExtents();
    FinalizeCreate(description, true, ignoreRigidbody);
}

// The skeleton's triangles (our corner order; whichever way round, the kit only needs them closed).
namespace
{
const uint32_t kBoxSkeletonFaces[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                      4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
const uint32_t kSphereSkeletonFaces[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1,
                                         5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
const uint32_t kCapsuleSkeletonFaces[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1,
                                          6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8,
                                          5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};

template <size_t Points, size_t Indices>
PhysicsKit::CCDSkeleton* MakeColliderSkeleton(const Vector3f (&points)[Points],
                                              const uint32_t (&faces)[Indices])
{
    return PhysicsKit::CreateCCDSkeleton(points, Points, faces, Indices / 3);
}
} // namespace

// Built from the kit's (scaled) sizes in the shape's frame, which already holds the centre.
PhysicsKit::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f a = GetGlobalExtents() * scale;
    const Vector3f points[] = {Vector3f(a.x, -a.y, -a.z),  Vector3f(a.x, -a.y, a.z),
                               Vector3f(a.x, a.y, -a.z),   Vector3f(a.x, a.y, a.z),
                               Vector3f(-a.x, -a.y, -a.z), Vector3f(-a.x, -a.y, a.z),
                               Vector3f(-a.x, a.y, -a.z),  Vector3f(-a.x, a.y, a.z)};
    return MakeColliderSkeleton(points, kBoxSkeletonFaces);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetHalfExtents(GetGlobalExtents());
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (RefusedNotFinite(!IsFinite(size), "BoxCollider.size", kPrimitiveSource, GetInstanceID()) ||
        size == m_Size)
        return;
    m_Size = size;
    if (m_Shape)
    {
        m_Shape->SetHalfExtents(GetGlobalExtents());
        RigidbodyMassDistributionChanged();
    }
}

void BoxCollider::SetCenter(const Vector3f& centre)
{
    if (RefusedNotFinite(!IsFinite(centre), "BoxCollider.center", kPrimitiveSource, GetInstanceID()) ||
        centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape)
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

void BoxCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

bool BoxCollider::GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                         PhysicsKit::Pose& local)
{
    return GetRelativeToParentPositionAndRotationUtility(own, body, m_Center, local);
}

// ---- sphere ---------------------------------------------------------------------------------------------

SphereCollider::SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::SmartReset()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f::zero);
    }
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CheckLoadedValue(m_Radius, std::isfinite(m_Radius), 0.5f, *this, "radius");
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    // A live shape takes the stored values again (a clone or a script may have changed them).
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
    }
    Super::AwakeFromLoad(mode);
}

float SphereCollider::GetScaledRadius() const
{
    const Vector3f s = Absolute(WorldScale(*this));
    return std::max(std::fabs(std::max(s.x, std::max(s.y, s.z)) * m_Radius), kMinColliderSize);
}

Vector3f SphereCollider::GetGlobalCenter() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform ? transform->TransformPoint(m_Center) : m_Center;
}

void SphereCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    PhysicsKit::ShapeDescription description;
    description.type = PhysicsKit::kShapeSphere;
    description.radius = GetScaledRadius();
    FinalizeCreate(description, true, ignoreRigidbody);
}

PhysicsKit::CCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float r = GetScaledRadius() * scale;
    const Vector3f points[] = {Vector3f(0, -r, 0), Vector3f(-r, 0, 0), Vector3f(0, 0, -r),
                               Vector3f(r, 0, 0),  Vector3f(0, 0, r),  Vector3f(0, r, 0)};
    return MakeColliderSkeleton(points, kSphereSkeletonFaces);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetRadius(GetScaledRadius());
}

void SphereCollider::SetRadius(float radius)
{
    if (RefusedNotFinite(!std::isfinite(radius), "SphereCollider.radius", kPrimitiveSource,
                         GetInstanceID()) ||
        radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape)
    {
        m_Shape->SetRadius(GetScaledRadius());
        RigidbodyMassDistributionChanged();
    }
}

void SphereCollider::SetCenter(const Vector3f& centre)
{
    if (RefusedNotFinite(!IsFinite(centre), "SphereCollider.center", kPrimitiveSource, GetInstanceID()) ||
        centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape)
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

void SphereCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

bool SphereCollider::GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                            PhysicsKit::Pose& local)
{
    return GetRelativeToParentPositionAndRotationUtility(own, body, m_Center, local);
}

AABB SphereCollider::GetBounds()
{
    const float r = GetScaledRadius();
    return AABB(GetGlobalCenter(), Vector3f(r, r, r));
}

// ---- capsule --------------------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::SmartReset()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(e.x, e.z));
        SetHeight(e.y * 2.0f);
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
    }
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CheckLoadedValue(m_Radius, std::isfinite(m_Radius), 0.5f, *this, "radius");
    CheckLoadedValue(m_Height, std::isfinite(m_Height), 1.0f, *this, "height");
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    // A live shape takes the stored values again (a clone or a script may have changed them).
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
    }
    Super::AwakeFromLoad(mode);
}

void CapsuleCollider::GetGlobalExtents(float& radius, float& height) const
{
    const Vector3f s = WorldScale(*this);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float h = std::max(std::fabs(m_Height * s.y), kMinColliderSize) - 2.0f * r;
    radius = std::max(r, kMinColliderSize);
    height = std::max(h, kMinColliderSize);
}

void CapsuleCollider::CalculateTransform(Vector3f& position, Quaternionf& rotation) const
{
    WorldPoseWithCentre(m_Center, position, rotation);
    rotation = rotation * CapsuleAxisRotation(m_Direction);
}

void CapsuleCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    PhysicsKit::ShapeDescription description;
    description.type = PhysicsKit::kShapeCapsule;
    GetGlobalExtents(description.radius, description.height);
    FinalizeCreate(description, true, ignoreRigidbody);
}

// Along the kit capsule's own axis (its local Y); h is half its tip-to-tip length times the scale.
PhysicsKit::CCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    float radius, height;
    GetGlobalExtents(radius, height);
    const float r = radius * scale, h = (0.5f * height + radius) * scale;
    const Vector3f points[] = {Vector3f(0, -r - h, 0), Vector3f(-r, -h, 0), Vector3f(0, -h, -r),
                               Vector3f(r, -h, 0),     Vector3f(0, -h, r),  Vector3f(-r, h, 0),
                               Vector3f(0, h, -r),     Vector3f(r, h, 0),   Vector3f(0, h, r),
                               Vector3f(0, r + h, 0)};
    return MakeColliderSkeleton(points, kCapsuleSkeletonFaces);
}

void CapsuleCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    float radius, height;
    GetGlobalExtents(radius, height);
    m_Shape->SetRadius(radius);
    m_Shape->SetHeight(height);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (RefusedNotFinite(!std::isfinite(radius), "CapsuleCollider.radius", kPrimitiveSource, GetInstanceID()))
        return;
    m_Radius = radius;
    if (m_Shape)
    {
        float kitRadius, kitHeight;
        GetGlobalExtents(kitRadius, kitHeight);
        m_Shape->SetRadius(kitRadius); // the kit height waits for the next height or scale change
        RigidbodyMassDistributionChanged();
    }
}

void CapsuleCollider::SetHeight(float height)
{
    if (RefusedNotFinite(!std::isfinite(height), "CapsuleCollider.height", kPrimitiveSource, GetInstanceID()))
        return;
    m_Height = height;
    if (m_Shape)
    {
        float kitRadius, kitHeight;
        GetGlobalExtents(kitRadius, kitHeight);
        m_Shape->SetHeight(kitHeight);
        RigidbodyMassDistributionChanged();
    }
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    if (m_Shape)
        TransformChanged(kOwnPoseChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& centre)
{
    if (RefusedNotFinite(!IsFinite(centre), "CapsuleCollider.center", kPrimitiveSource, GetInstanceID()) ||
        centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape)
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

void CapsuleCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (!m_Shape)
        return;
    PhysicsKit::Pose pose;
    CalculateTransform(pose.position, pose.rotation);
    SetGlobalPoseIfFinite(pose);
}

bool CapsuleCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& body,
                                                             PhysicsKit::Pose& local)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateTransform(position, rotation);
    return PoseRelativeToBody(position, rotation, body, local);
}

AABB CapsuleCollider::GetBounds()
{
    float radius, height;
    GetGlobalExtents(radius, height);
    Vector3f position;
    Quaternionf rotation;
    CalculateTransform(position, rotation);
    const Vector3f top = position + rotation * Vector3f(0.0f, height * 0.5f, 0.0f);
    const Vector3f bottom = position + rotation * Vector3f(0.0f, -height * 0.5f, 0.0f);
    const Vector3f minimum(std::min(top.x, bottom.x) - radius, std::min(top.y, bottom.y) - radius,
                           std::min(top.z, bottom.z) - radius);
    const Vector3f maximum(std::max(top.x, bottom.x) + radius, std::max(top.y, bottom.y) + radius,
                           std::max(top.z, bottom.z) + radius);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// ---- ray ------------------------------------------------------------------------------------------------

RaycastCollider::RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Center(0.0f, 0.0f, 0.0f), m_Length(1.0f)
{
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Length = 1.0f;
    m_Center = Vector3f::zero;
}

void RaycastCollider::SmartReset()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        SetLength(bounds.GetExtent().y);
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetLength(1.0f);
        SetCenter(Vector3f::zero);
    }
}

void RaycastCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CheckLoadedValue(m_Length, std::isfinite(m_Length), 1.0f, *this, "length");
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    if (m_Shape)
    {
        ScaleChanged();
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
    }
    Super::AwakeFromLoad(mode);
}

float RaycastCollider::GetGlobalLength() const
{
    return std::max(std::fabs(m_Length * WorldScale(*this).y), kMinColliderSize);
}

void RaycastCollider::CalculateTransform(Vector3f& position, Quaternionf& rotation) const
{
    WorldPoseWithCentre(Vector3f(m_Center.x, m_Center.y - 0.5f * m_Length, m_Center.z), position, rotation);
    rotation = rotation * Quaternionf(1.0f, 0.0f, 0.0f, 0.0f); // a half turn about X
}

void RaycastCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    PhysicsKit::ShapeDescription description;
    description.type = PhysicsKit::kShapeCapsule;
    description.height = GetGlobalLength();
    description.radius = GetIsTrigger() ? 0.05f : kMinColliderSize;
    FinalizeCreate(description, true, ignoreRigidbody);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetHeight(GetGlobalLength());
}

void RaycastCollider::SetLength(float length)
{
    if (RefusedNotFinite(!std::isfinite(length), "RaycastCollider.length", kPrimitiveSource, GetInstanceID()))
        return;
    m_Length = length;
    if (m_Shape)
    {
        m_Shape->SetHeight(GetGlobalLength());
        TransformChanged(kOwnPoseChanged); // the capsule's centre moves with half the length
    }
}

void RaycastCollider::SetCenter(const Vector3f& centre)
{
    if (RefusedNotFinite(!IsFinite(centre), "RaycastCollider.center", kPrimitiveSource, GetInstanceID()) ||
        centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape)
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

void RaycastCollider::TransformChanged(int mask)
{
    RePoseKeepingShape(mask);
}

void RaycastCollider::FetchPoseFromTransform()
{
    if (!m_Shape)
        return;
    PhysicsKit::Pose pose;
    CalculateTransform(pose.position, pose.rotation);
    SetGlobalPoseIfFinite(pose);
}

bool RaycastCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& body,
                                                             PhysicsKit::Pose& local)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateTransform(position, rotation);
    return PoseRelativeToBody(position, rotation, body, local);
}
