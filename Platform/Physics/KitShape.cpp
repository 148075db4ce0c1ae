// Platform/Physics/KitShape.cpp
// Shapes: their Bullet collision shapes with the kit's margins, live resizing, poses, trigger volumes
// and mass data.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
// Bullet's usual margin; boxes thinner than five margins get a fifth of their smallest half size.
constexpr float kDefaultMargin = 0.04f;
// A hull keeps its points; Bullet's margin lies outside them, so it is kept small.
constexpr float kHullMargin = 0.005f;

// The caller takes ownership of the returned shape. It carries no user pointer or tag yet, and
// both callers set those themselves. The mesh and hull pointers are used without a test, so the
// description must already have passed CheckDescription.
btCollisionShape* MakeCollision(const ShapeDescription& description, bool moving)
{
    if (description.type == kShapeMesh && moving)
    {
        // Bullet's tree mesh is for bodies that never move; a simulated one gets a GImpact mesh.
        auto* gimpact = new btGImpactMeshShape(&TriangleMeshArrays(*description.triangleMesh));
        // The margin goes in before the bounds are worked out, because GImpact's bounds include
        // it.
        gimpact->setMargin(0.01f);
        gimpact->updateBound();
        return gimpact;
    }
    switch (description.type)
    {
    case kShapeSphere:
    case kShapeWheel: // never in the world: the wheel's bounds
        return new btSphereShape(description.radius);
    case kShapeCapsule:
        // Bullet's capsule height is the straight part between the caps: radius 0.5 and height 1
        // make a capsule 2 long, standing along Y.
        return new btCapsuleShape(description.radius, description.height);
    case kShapeMesh:
        // A shape of its own over the mesh's shared tree, so that it carries its own user data.
        return new btScaledBvhTriangleMeshShape(&TriangleMeshTree(*description.triangleMesh),
                                                btVector3(1, 1, 1));
    case kShapeConvex:
    {
        // The hull constructor reads the first point, so an empty mesh must never get here. Bullet
        // copies the points, stepping by the size of a Vector3f.
        const ConvexMesh& mesh = *description.convexMesh;
        auto* hull = new btConvexHullShape(&mesh.GetPoints()[0].x, static_cast<int>(mesh.GetPointCount()),
                                           sizeof(Vector3f));
        hull->setMargin(kHullMargin);
        return hull;
    }
    default:
        // Bullet's own choice of margin does not last: ApplySizes sets it again from the half
        // sizes.
        return new btBoxShape(ToBullet(description.halfExtents));
    }
}

// A rotation of unit length keeps the transform built from it free of scale. The inverses taken in
// SetGlobalPose and ContinuousRadius rely on that, since btTransform::inverse only transposes the
// rotation part.
Pose Normalized(const Pose& pose)
{
    return Pose{pose.position, Normalize(pose.rotation)};
}
} // namespace

// Returns null for a usable description, otherwise the reason it is refused. The finite tests
// stand beside the range tests because a NaN compares false with everything and would pass a test
// such as "below 0".
const char* ShapeObject::CheckDescription(const ShapeDescription& description)
{
    if (!IsUsablePose(description.localPose))
        return "the local pose is not finite";
    if (description.group >= kGroupCount)
        return "the group is not below 32";
    // A negative skin width is allowed: GetSkinWidth takes it to mean the kit-wide parameter.
    if (!IsFinite(description.skinWidth) || !IsFinite(description.continuousScale) ||
        description.continuousScale < 0.0f)
        return "the skin width or continuous scale is not usable";
    switch (description.type)
    {
    case kShapeBox:
        // A half size of 0 is allowed and gives a flat box, for which ApplySizes then picks a
        // margin of 0.
        if (!IsFinite(description.halfExtents) || description.halfExtents.x < 0.0f ||
            description.halfExtents.y < 0.0f || description.halfExtents.z < 0.0f)
            return "the box size is not finite or negative";
        return nullptr;
    case kShapeSphere:
        if (!IsFinite(description.radius) || description.radius <= 0.0f)
            return "the sphere radius is not finite or not above 0";
        return nullptr;
    case kShapeCapsule:
        // A height of 0 is allowed and leaves a plain sphere, while the radius must be above 0.
        if (!IsFinite(description.radius) || description.radius <= 0.0f || !IsFinite(description.height) ||
            description.height < 0.0f)
            return "the capsule size is not finite or out of range";
        return nullptr;
    case kShapeConvex:
        if (!description.convexMesh || description.convexMesh->GetPointCount() == 0)
            return "the convex shape has no cooked hull";
        return nullptr;
    case kShapeMesh:
        if (!description.triangleMesh)
            return "the mesh shape has no cooked triangle mesh";
        return nullptr;
    case kShapeWheel:
        if (!IsFinite(description.radius) || description.radius <= 0.0f)
            return "the wheel radius is not finite or not above 0";
        if ((description.flags & kShapeTrigger) != 0)
            return "a wheel cannot be a trigger";
        return WheelObject::CheckDescription(description.wheel);
    }
    return "the shape type is unknown";
}

// Expects a description that CheckDescription accepts. Whether the actor is simulated at this
// moment decides which Bullet mesh is built; if that changes later, RemakeMeshCollision has to be
// called.
ShapeObject::ShapeObject(ActorObject& actor, uint64_t serial, const ShapeDescription& description)
    : m_Actor(actor), m_Serial(serial), m_Type(description.type), m_HalfExtents(description.halfExtents),
      m_Radius(description.radius), m_Height(description.height),
      m_LocalPose(Normalized(description.localPose)), m_Flags(description.flags), m_Group(description.group),
      m_Material(description.material), m_SkinWidth(description.skinWidth),
      m_ContinuousScale(description.continuousScale),
      m_CCDSkeleton(static_cast<const CCDSkeletonObject*>(description.ccdSkeleton)),
      m_UserData(description.userData), m_ConvexMesh(description.convexMesh),
      m_TriangleMesh(description.triangleMesh), m_Collision(MakeCollision(description, actor.IsSimulated()))
{
    // The pointer leads from a Bullet shape back to this object, and the tag tells what kind of
    // object the untyped pointer refers to.
    m_Collision->setUserPointer(this);
    m_Collision->setUserIndex(kShapeTag);
    ApplySizes();
    if (m_TriangleMesh)
        EnsureTriangleEdgeInfo(*m_TriangleMesh);
    if (m_Type == kShapeWheel)
    {
        m_Wheel = std::make_unique<WheelObject>(*this, description.wheel);
        // The destructor takes this count back, so the two must stay paired.
        m_Actor.Owner().CountWheel(1);
    }
    else if (IsTrigger())
        MakeTriggerVolume();
}

// Chooses between the tree mesh and the GImpact mesh again from the actor's present state; other
// shape types are left alone. The temporary description holds just the two fields MakeCollision
// reads for a mesh.
void ShapeObject::RemakeMeshCollision()
{
    if (m_Type != kShapeMesh)
        return;
    ShapeDescription description;
    description.type = kShapeMesh;
    description.triangleMesh = m_TriangleMesh;
    // The old shape lives until the body and the trigger volume have let go of it.
    std::unique_ptr<btCollisionShape> old = std::move(m_Collision);
    m_Collision.reset(MakeCollision(description, m_Actor.IsSimulated()));
    m_Collision->setUserPointer(this);
    m_Collision->setUserIndex(kShapeTag);
    if (m_TriggerVolume)
        m_TriggerVolume->setCollisionShape(m_Collision.get());
    m_Actor.RebuildCollision();
}

// The world holds a bare pointer to the trigger volume, so the volume is taken out before the
// members are destroyed. The actor and its owner must still be alive here.
ShapeObject::~ShapeObject()
{
    if (m_Wheel)
        m_Actor.Owner().CountWheel(-1);
    if (m_TriggerVolume)
    {
        m_Actor.Owner().World().removeCollisionObject(m_TriggerVolume.get());
        m_Actor.CountTriggerVolume(-1);
    }
}

Actor& ShapeObject::GetActor() const
{
    return m_Actor;
}

// Writes the stored sizes into the existing Bullet shape instead of making a new one, so pointers
// to it held by a body or trigger volume stay valid.
void ShapeObject::ApplySizes()
{
    switch (m_Type)
    {
    case kShapeBox:
    {
        // Bullet keeps a box's margin inside its extents; a margin above a half size would turn it
        // inside out.
        const float margin = std::min(kDefaultMargin, 0.2f * InnerRadius());
        auto& box = static_cast<btConvexInternalShape&>(*m_Collision);
        // The qualified call passes by btBoxShape's own setMargin, which would also adjust the
        // inner dimensions. They are set outright just below, from the full half sizes less this
        // margin.
        box.btConvexInternalShape::setMargin(margin);
        const btVector3 half = ToBullet(m_HalfExtents);
        box.setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
        break;
    }
    case kShapeSphere:
    case kShapeWheel:
        // This call sets the sphere's margin as well, since a Bullet sphere's margin is its
        // radius.
        static_cast<btSphereShape&>(*m_Collision).setUnscaledRadius(m_Radius);
        break;
    case kShapeCapsule:
        // A capsule's margin is its radius; its implicit size holds the radius and the half height.
        {
            auto& capsule = static_cast<btConvexInternalShape&>(*m_Collision);
            capsule.setImplicitShapeDimensions(btVector3(m_Radius, 0.5f * m_Height, m_Radius));
            // Named through the base class because btCapsuleShape overrides setMargin and does
            // more or less than store the value.
            capsule.btConvexInternalShape::setMargin(m_Radius);
            break;
        }
    case kShapeConvex:
    case kShapeMesh:
        break; // the cooked points are the size
    }
}

// The Bullet shape must have its new size before the actor rebuilds from it. The last call does
// nothing for a solid shape; for a trigger it refreshes the bounds in the broadphase.
void ShapeObject::SizesChanged()
{
    ApplySizes();
    m_Actor.RebuildCollision();
    PlaceTriggerVolume(m_Actor.ActorTransform());
}

// The volume shares m_Collision with this object and does not own it. Each call needs a matching
// removal from the world and a count of -1, as in SetFlag and the destructor.
void ShapeObject::MakeTriggerVolume()
{
    m_TriggerVolume = std::make_unique<btCollisionObject>();
    m_Actor.CountTriggerVolume(1);
    m_TriggerVolume->setCollisionShape(m_Collision.get());
    m_TriggerVolume->setUserPointer(this);
    m_TriggerVolume->setUserIndex(kTriggerObjectTag);
    // Overlaps are still found, but the solver pushes nothing apart.
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (m_Actor.IsDynamic())
    {
        // A moving trigger is checked every step, also against sleeping bodies.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        m_TriggerVolume->setActivationState(DISABLE_DEACTIVATION);
    }
    else
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    m_TriggerVolume->setCollisionFlags(flags);
    // Set before the volume is added, because adding it computes its broadphase bounds from this
    // transform.
    m_TriggerVolume->setWorldTransform(WorldTransform());
    m_Actor.Owner().World().addCollisionObject(m_TriggerVolume.get());
}

// May be called for any shape, as it returns at once when there is no trigger volume. The actor's
// transform is applied after the local pose: an unrotated actor at x = 5 with a local offset of y
// = 1 puts the volume at (5, 1).
void ShapeObject::PlaceTriggerVolume(const btTransform& actorTransform)
{
    if (!m_TriggerVolume)
        return;
    m_TriggerVolume->setWorldTransform(actorTransform * ToBullet(m_LocalPose));
    m_Actor.Owner().World().updateSingleAabb(m_TriggerVolume.get());
}

btTransform ShapeObject::WorldTransform() const
{
    return m_Actor.ActorTransform() * ToBullet(m_LocalPose);
}

bool ShapeObject::SetGroup(uint16_t group)
{
    if (group >= kGroupCount)
        return Refuse("Shape::SetGroup", "the group is not below 32");
    m_Group = group;
    m_Actor.Owner().FiltersChanged();
    return true;
}

// Sets or clears all the given bits together. Bullet objects are exchanged only when the trigger
// state really changes; other flags need just the filter update.
void ShapeObject::SetFlag(uint32_t flags, bool value)
{
    const bool wasTrigger = IsTrigger();
    if (m_Type == kShapeWheel)
        flags &= ~static_cast<uint32_t>(kShapeTrigger); // a wheel is never a trigger
    m_Flags = value ? (m_Flags | flags) : (m_Flags & ~flags);
    m_Actor.Owner().FiltersChanged();
    if (wasTrigger == IsTrigger())
        return;
    // Solid and trigger shapes live in different Bullet objects and different touching sets.
    m_Actor.Owner().ForgetShape(*this);
    if (IsTrigger())
        MakeTriggerVolume();
    else
    {
        // Taken out of the world before it is freed, as the world keeps a bare pointer to it.
        m_Actor.Owner().World().removeCollisionObject(m_TriggerVolume.get());
        m_TriggerVolume.reset();
        m_Actor.CountTriggerVolume(-1);
    }
    m_Actor.RebuildCollision();
}

// A trigger has its own Bullet object and is moved directly. A solid shape is first moved in place
// inside the actor's compound, and the full rebuild is done only when that reports false.
bool ShapeObject::SetLocalPose(const Pose& pose)
{
    if (!IsUsablePose(pose))
        return Refuse("Shape::SetLocalPose", "the pose is not finite");
    m_LocalPose = Normalized(pose);
    if (IsTrigger())
        PlaceTriggerVolume(m_Actor.ActorTransform());
    else if (!m_Actor.MoveCompoundChild(*this))
        m_Actor.RebuildCollision();
    return true;
}

Pose ShapeObject::GetGlobalPose() const
{
    return FromBullet(WorldTransform());
}

// Turns the world pose into one relative to the actor: with an unrotated actor at x = 5, a global
// x of 7 becomes a local x of 2. The actor itself does not move.
bool ShapeObject::SetGlobalPose(const Pose& pose)
{
    if (!IsUsablePose(pose))
        return Refuse("Shape::SetGlobalPose", "the pose is not finite");
    return SetLocalPose(FromBullet(m_Actor.ActorTransform().inverse() * ToBullet(Normalized(pose))));
}

// A shape of another type gives a plain false, while a bad size goes through Refuse with a reason.
// The stored size stays as it was in both cases.
bool ShapeObject::SetHalfExtents(const Vector3f& halfExtents)
{
    if (m_Type != kShapeBox)
        return false;
    if (!IsFinite(halfExtents) || halfExtents.x < 0.0f || halfExtents.y < 0.0f || halfExtents.z < 0.0f)
        return Refuse("Shape::SetHalfExtents", "the size is not finite or negative");
    m_HalfExtents = halfExtents;
    SizesChanged();
    return true;
}

bool ShapeObject::SetRadius(float radius)
{
    if (m_Type != kShapeSphere && m_Type != kShapeCapsule && m_Type != kShapeWheel)
        return false;
    if (!IsFinite(radius) || radius <= 0.0f)
        return Refuse("Shape::SetRadius", "the radius is not finite or not above 0");
    m_Radius = radius;
    if (m_Type == kShapeWheel)
        ApplySizes(); // not part of the body
    else
        SizesChanged();
    return true;
}

// The height is the straight part only, so the whole capsule is this plus twice the radius.
bool ShapeObject::SetHeight(float height)
{
    if (m_Type != kShapeCapsule)
        return false;
    if (!IsFinite(height) || height < 0.0f)
        return Refuse("Shape::SetHeight", "the height is not finite or negative");
    m_Height = height;
    SizesChanged();
    return true;
}

// A width of 0 is a real setting and is returned as it is; only a negative one falls back to the
// parameter.
float ShapeObject::GetSkinWidth() const
{
    return m_SkinWidth >= 0.0f ? m_SkinWidth : m_Actor.Owner().Owner().GetParameter(kSkinWidth);
}

// Computed from the actor's present transform, not read from the broadphase. Bullet's margin is
// included, so a hull's bounds reach slightly beyond its points.
void ShapeObject::GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const
{
    btVector3 low, high;
    m_Collision->getAabb(WorldTransform(), low, high);
    minimum = FromBullet(low);
    maximum = FromBullet(high);
}

// The skeleton takes precedence over the scale. The centre of mass is given in the actor's space
// and is brought into the shape's space before the skeleton is asked. Without a skeleton, a scale
// of 0.5 on a box whose smallest half size is 0.2 gives 0.1, and a scale of 0 gives 0.
float ShapeObject::ContinuousRadius(const btVector3& centreOfMass) const
{
    if (m_CCDSkeleton)
        return m_CCDSkeleton->InscribedRadius(ToBullet(m_LocalPose).inverse() * centreOfMass);
    return m_ContinuousScale > 0.0f ? m_ContinuousScale * InnerRadius() : 0.0f;
}

// Feeds both the box margin and the continuous radius. A hull is measured by its bounds, so the
// result can exceed the largest sphere that fits inside it. A capsule needs only its radius, since
// its height never makes it thinner.
float ShapeObject::InnerRadius() const
{
    if (m_Type == kShapeBox)
        return std::min(m_HalfExtents.x, std::min(m_HalfExtents.y, m_HalfExtents.z));
    if (m_Type == kShapeConvex)
    {
        const Vector3f e = ConvexHalfExtents(*m_ConvexMesh);
        return std::min(e.x, std::min(e.y, e.z));
    }
    if (m_Type == kShapeMesh)
        return 0.0f;
    return m_Radius;
}

float ShapeObject::Volume() const
{
    switch (m_Type)
    {
    case kShapeSphere:
        return 4.0f / 3.0f * kPI * m_Radius * m_Radius * m_Radius;
    case kShapeCapsule:
        // The cylinder plus two half spheres: radius 0.5 and height 1 give about 0.785 + 0.524 =
        // 1.309.
        return kPI * m_Radius * m_Radius * m_Height + 4.0f / 3.0f * kPI * m_Radius * m_Radius * m_Radius;
    case kShapeConvex:
        return ConvexVolume(*m_ConvexMesh);
    case kShapeMesh:
    case kShapeWheel:
        return 0.0f; // a triangle mesh or a wheel adds no mass
    default:
        // The 8 comes from doubling each of the three half sizes.
        return 8.0f * m_HalfExtents.x * m_HalfExtents.y * m_HalfExtents.z;
    }
}

// Taken about the shape's own origin and axes, so the local pose plays no part here.
btVector3 ShapeObject::LocalInertia(float mass) const
{
    switch (m_Type)
    {
    case kShapeMesh:
    case kShapeWheel:
        return btVector3(0, 0, 0);
    case kShapeSphere:
    {
        const float i = 0.4f * mass * m_Radius * m_Radius;
        return btVector3(i, i, i);
    }
    case kShapeCapsule:
    {
        // A cylinder of height h along Y with a half sphere at each end; Bullet's own answer is its
        // bounding box's.
        const float r = m_Radius, h = m_Height;
        const float volume = Volume();
        // Shares the mass out by volume, with a guard against dividing by 0. For radius 0.5,
        // height 1 and mass 1.309 the density is 1, the cylinder weighs 0.785 and each cap 0.262.
        const float density = volume > 0.0f ? mass / volume : 0.0f;
        const float cylinder = density * kPI * r * r * h;
        const float cap = density * 2.0f / 3.0f * kPI * r * r * r;
        const float axial = cylinder * r * r * 0.5f + 2.0f * (0.4f * cap * r * r);
        // A cap's centre of mass lies 3r/8 beyond the cylinder's end. Moving its inertia out there
        // by the parallel axis rule leaves 0.4r² + h²/4 + 3hr/8 for each unit of mass. With h = 0,
        // both results fall back to the sphere's 0.4mr².
        const float across = cylinder * (h * h / 12.0f + r * r / 4.0f) +
                             2.0f * cap * (0.4f * r * r + h * h / 4.0f + 3.0f * h * r / 8.0f);
        return btVector3(across, axial, across);
    }
    default:
    {
        // A hull is taken as the box of its bounds (as Bullet does).
        const btVector3 size =
            2.0f * ToBullet(m_Type == kShapeConvex ? ConvexHalfExtents(*m_ConvexMesh) : m_HalfExtents);
        // The formula wants full sizes, hence the doubling above. Mass 12 and half sizes (1, 0.5,
        // 0.5) give k = 1 and an inertia of (2, 5, 5).
        const float k = mass / 12.0f;
        return btVector3(k * (size.y() * size.y() + size.z() * size.z()),
                         k * (size.x() * size.x() + size.z() * size.z()),
                         k * (size.x() * size.x() + size.y() * size.y()));
    }
    }
}

// The cast holds because each type but the mesh is built as a sphere, capsule, hull or box, all
// convex in Bullet. Callers must handle the null returned for a mesh.
const btConvexShape* ShapeObject::Convex() const
{
    return m_Type == kShapeMesh ? nullptr : static_cast<const btConvexShape*>(m_Collision.get());
}

// Needs hit.point already filled in, in world space. The hit is left untouched for a shape without
// a mesh or an index out of range.
void ShapeObject::DescribeTriangleHit(int triangle, QueryHit& hit) const
{
    if (!m_TriangleMesh || triangle < 0 ||
        static_cast<uint32_t>(triangle) >= m_TriangleMesh->GetTriangleCount())
        return;
    // The reported number may differ from the index in the cooked mesh, so the corners below are
    // looked up with the original index.
    hit.faceIndex = ReportedTriangle(*m_TriangleMesh, triangle);
    const uint32_t* corners = m_TriangleMesh->GetTriangles() + 3 * triangle;
    const btTransform world = WorldTransform();
    const btVector3 a = world * ToBullet(m_TriangleMesh->GetPoints()[corners[0]]);
    const btVector3 b = world * ToBullet(m_TriangleMesh->GetPoints()[corners[1]]);
    const btVector3 c = world * ToBullet(m_TriangleMesh->GetPoints()[corners[2]]);
    // Weights of the point's projection onto the triangle's plane.
    const btVector3 ab = b - a, ac = c - a, ap = ToBullet(hit.point) - a;
    // Dot products for the two equations that give u and v. With a = (0, 0, 0), b = (2, 0, 0), c =
    // (0, 2, 0) and the point (1, 0.5, 0), the denominator is 16, u = 8/16 = 0.5 and v = 4/16 =
    // 0.25.
    const float d00 = ab.dot(ab), d01 = ab.dot(ac), d11 = ac.dot(ac), d20 = ap.dot(ab), d21 = ap.dot(ac);
    const float denominator = d00 * d11 - d01 * d01;
    // The denominator is four times the squared area, so a triangle with almost no area keeps its
    // face index but gets no weights.
    if (std::fabs(denominator) < 1e-12f)
        return;
    // Here u is the weight of the second corner and v of the third; the first has the rest, 1 - u
    // - v.
    hit.u = (d11 * d20 - d01 * d21) / denominator;
    hit.v = (d00 * d21 - d01 * d20) / denominator;
    // The weights go with the corners as the cooker was given them.
    if (IsTriangleMeshFlipped(*m_TriangleMesh))
        std::swap(hit.u, hit.v);
}

} // namespace PhysicsKit
