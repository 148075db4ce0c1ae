// Platform/Physics/KitQueries.cpp
// Scene queries (rays, capsule sweeps, overlap tests), actor sweeps and the single-shape ray test.
// Every length is clamped to the scene's extent first: Bullet's ray and sweep arithmetic overflows
// on the huge lengths scripts pass for "no limit".
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
// Normalizes a query direction; false for a zero or non-finite one.
bool UnitDirection(const Vector3f& direction, btVector3& unit)
{
    // Infinite and NaN components are turned away here, so the length below starts from finite
    // numbers.
    if (!IsFinite(direction))
        return false;
    unit = ToBullet(direction);
    const float length = unit.length();
    // Written as a negation so that a NaN length fails too. A finite direction can still be
    // refused: in single precision a component of 1e20 squares to infinity, and one of 1e-25
    // squares to 0.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    unit /= length;
    return true;
}

// Whether a query may look at a collision object: whole-object checks where the object is one shape,
// compounds decide per child in the hit callbacks.
bool ShapePasses(const ShapeObject* shape, uint32_t groupMask, bool rays)
{
    // The null test matters to the hit callbacks, which hand over whatever the lookup at a hit
    // gave, and that may be null. The raycast flag counts for rays only, so sweeps and overlap
    // tests still find such a shape.
    return shape && shape->InGroupMask(groupMask) && !(rays && (shape->GetFlags() & kShapeDisableRaycasting));
}

// The broadphase filter shared by rays, sweeps and overlap tests. An object that no actor owns is
// dropped, and so is everything of the excluded actor, its trigger volumes included, because the
// owner is compared and not the object.
bool ObjectPasses(const btCollisionObject* object, uint32_t groupMask, bool rays, const ActorObject* excluded,
                  uint32_t sweepFlags)
{
    const ActorObject* actor = OwnerOf(object);
    if (!actor || actor == excluded)
        return false;
    // Zero flags mean no choice between static and dynamic. Otherwise the actor's kind must be
    // among the flags: with only kSweepDynamic set, an actor that is not dynamic stops here.
    if (sweepFlags && !(sweepFlags & (actor->IsDynamic() ? kSweepDynamic : kSweepStatic)))
        return false;
    // A trigger volume is judged by its own shape, another object by its actor's single solid
    // shape. With neither, only a compound goes on, and its children are judged when one is hit;
    // an actor with nothing solid is dropped.
    const ShapeObject* shape = TriggerShapeOf(object);
    if (!shape)
        shape = actor->DirectShape();
    if (!shape)
        return actor->IsCompound();
    return ShapePasses(shape, groupMask, rays);
}

// Whether a shape may stand in the way of a prober's ray (a wheel's): a solid shape it may collide
// with, of an actor with collision.
bool MayMeet(const ShapeObject& prober, const ShapeObject& shape)
{
    // The scene's pair test brings in the group matrix, the ignored pairs and the rule that shapes
    // of one actor never meet, so a wheel's ray does not find its own vehicle.
    return !shape.IsTrigger() && !shape.Owner().ReadFlag(kActorDisableCollision) &&
           prober.Owner().Owner().ShapesMayCollide(prober, shape);
}

// Collects the hits of one ray. Bullet asks needsCollision per object, then calls addSingleResult
// per hit, and the mode decides how far the ray still reaches afterwards: kClosest cuts it at the
// hit, kAny cuts it to nothing, the other two leave it whole. CastRay must fill from, direction,
// length and requested before the ray is cast.
struct RayCallback : btCollisionWorld::RayResultCallback
{
    enum Mode
    {
        kClosest,
        kAny,
        kAll,
        // The first of the closest hits in Bullet's order, with Bullet's ray never shortened: each
        // object's hit is then found as an every-hit query finds it, and the answer is the one a pick
        // from its hits would give.
        kFirstClosest
    };

    RayCallback(Mode mode, uint32_t mask, const ShapeObject* prober = nullptr)
        : mode(mode), mask(mask), prober(prober)
    {
    }

    // Objects whose hits the query would drop are never cast against (a prober's own actor first).
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Replaces Bullet's own test of filter groups and masks, which is not called here.
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!ObjectPasses(object, mask, true, prober ? &prober->Owner() : nullptr, 0))
            return false;
        if (!prober)
            return true;
        // A prober wants solid shapes only, and a trigger volume is an object of its own, so it
        // can be dropped before the ray is tested against it.
        if (TriggerShapeOf(object))
            return false;
        const ActorObject* actor = OwnerOf(object);
        const ShapeObject* direct = actor->DirectShape();
        // For a single shape the answer is final here. A compound only has its actor's flag
        // checked, and addSingleResult asks MayMeet again for the child that was hit.
        return direct ? MayMeet(*prober, *direct) : !actor->ReadFlag(kActorDisableCollision);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        int triangle = -1;
        ShapeObject* shape = ShapeAtHit(result.m_collisionObject, result.m_localShapeInfo, triangle);
        // Handing back the current fraction leaves the ray's reach as it was, so a shape that is
        // filtered out does not hide what lies behind it.
        if (!ShapePasses(shape, mask, true) || (prober && !MayMeet(*prober, *shape)))
            return m_closestHitFraction;
        QueryHit hit;
        // Bullet's fraction is a part of the clamped ray, not of the distance asked for. With 1000
        // asked for, a ray clamped to 50 and a hit at 0.2, the distance is 10 and the reported
        // fraction 0.01. An infinite request gives a fraction of 0.
        hit.distance = result.m_hitFraction * length;
        hit.fraction = requested > 0.0f ? hit.distance / requested : 0.0f;
        hit.point = FromBullet(from + direction * hit.distance);
        hit.normal =
            FromBullet(normalInWorldSpace ? result.m_hitNormalLocal
                                          : result.m_collisionObject->getWorldTransform().getBasis() *
                                                result.m_hitNormalLocal);
        hit.shape = shape;
        // hasHit() looks at this member, and CastRay returns its answer, so it has to be set in
        // the modes that never shorten the ray as well.
        m_collisionObject = result.m_collisionObject;
        // A triangle is described only in the hits handed out (the closest one once the ray is done);
        // a prober's hit names none.
        switch (mode)
        {
        case kClosest:
            // Overwriting is enough here: the fraction set below makes Bullet pass over anything
            // farther away, so a later call brings a hit at least as near.
            closest = hit;
            closestTriangle = triangle;
            m_closestHitFraction = result.m_hitFraction;
            return result.m_hitFraction;
        case kAny:
            // At a fraction of 0 Bullet stops testing further objects. The hit itself is not
            // stored, since the caller of this mode only learns whether there was one.
            m_closestHitFraction = 0.0f;
            return 0.0f;
        case kAll:
            // Done before the copy goes into the list, because the list's entries are not touched
            // again.
            if (triangle >= 0)
                shape->DescribeTriangleHit(triangle, hit);
            all.push_back(hit);
            return m_closestHitFraction;
        case kFirstClosest:
            // The comparison is strict, so the earlier of two equal distances stays: of hits at 3,
            // 2 and 2 the first one at 2 is the answer.
            if (!found || hit.distance < closest.distance)
                closest = hit;
            found = true;
            return m_closestHitFraction;
        }
        return m_closestHitFraction;
    }

    // Fills in the triangle's details for the hit that won, which spares that work for
    // nearer-and-nearer candidates on the way. The index is reset afterwards, so a second call
    // returns the same hit without describing it again.
    const QueryHit& DescribedClosest()
    {
        if (closestTriangle >= 0)
            static_cast<ShapeObject*>(closest.shape)->DescribeTriangleHit(closestTriangle, closest);
        closestTriangle = -1;
        return closest;
    }

    Mode mode;
    uint32_t mask;
    const ShapeObject* prober;
    // Used by kFirstClosest alone: that mode leaves the fraction at its start, so something else
    // has to tell the first hit from later ones.
    bool found = false;
    btVector3 from, direction;
    // length is what Bullet casts after clamping, requested is what the caller asked for.
    // Distances come from the first, reported fractions from the second.
    float length = 0.0f, requested = 0.0f;
    QueryHit closest;
    int closestTriangle = -1;
    std::vector<QueryHit> all;
};

// Writes the hits of one sweep straight into the caller's array, which must hold maxHits entries.
// With kSweepAllHits they are appended in the order Bullet reports them, unsorted; without it
// entry 0 is replaced by nearer hits and count stays at 1.
struct SweepCallback : btCollisionWorld::ConvexResultCallback
{
    SweepCallback(uint32_t mask, uint32_t flags, const ActorObject* excluded, float length, float requested,
                  QueryHit* hits, size_t maxHits)
        : mask(mask), flags(flags), excluded(excluded), length(length), requested(requested), hits(hits),
          maxHits(maxHits)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Only the two kind bits go on. If kSweepAllHits were passed along, a sweep with that flag
        // alone would look like one that names neither kind and would find nothing; masked, it
        // arrives as 0 and both kinds pass.
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, false,
                            excluded, flags & (kSweepStatic | kSweepDynamic));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        int triangle = -1;
        ShapeObject* shape = ShapeAtHit(result.m_hitCollisionObject, result.m_localShapeInfo, triangle);
        if (!ShapePasses(shape, mask, false) || maxHits == 0)
            return m_closestHitFraction;
        QueryHit hit;
        hit.distance = result.m_hitFraction * length;
        hit.fraction = requested > 0.0f ? hit.distance / requested : 0.0f;
        // Despite the member's name, Bullet gives a sweep's hit point in world space, so unlike
        // the normal it needs no turning.
        hit.point = FromBullet(result.m_hitPointLocal);
        hit.normal =
            FromBullet(normalInWorldSpace ? result.m_hitNormalLocal
                                          : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                result.m_hitNormalLocal);
        hit.shape = shape;
        if (flags & kSweepAllHits)
        {
            // Once the array is full further hits are dropped, even if they are nearer than those
            // already kept.
            if (count < maxHits)
                hits[count++] = hit;
            return m_closestHitFraction;
        }
        hits[0] = hit;
        count = 1;
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }

    uint32_t mask, flags;
    const ActorObject* excluded;
    float length, requested;
    QueryHit* hits;
    size_t maxHits;
    size_t count = 0;
};

// Gathers the shapes a query object touches, each of them once. Bullet may report several points
// for one pair, hence the search in the list before a shape is added.
struct OverlapCallback : btCollisionWorld::ContactResultCallback
{
    OverlapCallback(const btCollisionObject& query, uint32_t mask) : query(query), mask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, false,
                            nullptr, 0);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int) override
    {
        // Bullet also reports points of shapes that are merely close. A positive distance is a
        // gap; exactly 0 counts as touching.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        // Bullet may put the query object on either side of the pair, so the other side is found
        // by comparing addresses.
        const btCollisionObjectWrapper* other =
            wrapper0->getCollisionObject() == &query ? wrapper1 : wrapper0;
        ShapeObject* shape = ShapeOf(other->getCollisionShape());
        if (ShapePasses(shape, mask, false) && std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            shapes.push_back(shape);
        return 0.0f;
    }

    const btCollisionObject& query;
    uint32_t mask;
    std::vector<Shape*> shapes;
};

// A capsule along point0-point1 as a Bullet shape (Y axis) and its pose; a sphere when they meet.
struct CapsuleQuery
{
    explicit CapsuleQuery(const Capsule& capsule)
    {
        // Bullet's capsule height runs between the centres of its two end spheres, which is just
        // the distance of the points. For (0,0,0) and (0,2,0) with radius 0.5 the height is 2, the
        // pose sits at (0,1,0) and the reach is 0.5 + 1 = 1.5.
        const btVector3 p0 = ToBullet(capsule.point0), p1 = ToBullet(capsule.point1);
        const btVector3 axis = p1 - p0;
        const float height = axis.length();
        btQuaternion rotation = btQuaternion::getIdentity();
        if (height > 1e-6f)
        {
            shape.reset(new btCapsuleShape(capsule.radius, height));
            // Both are named variables because the function below normalizes its arguments in
            // place. It also copes with an axis that points straight down, where no single
            // shortest arc exists.
            btVector3 up(0, 1, 0), along = axis / height;
            rotation = shortestArcQuatNormalize2(up, along);
        }
        else
            shape.reset(new btSphereShape(capsule.radius));
        pose = btTransform(rotation, 0.5f * (p0 + p1));
        reach = capsule.radius + 0.5f * height;
    }

    std::unique_ptr<btConvexShape> shape;
    btTransform pose;
    float reach;
};

bool UsableCapsule(const Capsule& capsule)
{
    return IsFinite(capsule.point0) && IsFinite(capsule.point1) && IsFinite(capsule.radius) &&
           capsule.radius > 0.0f;
}

// Sweeps one convex shape along motion without turning it and returns how many hits were written.
// Motion gives both the direction and the distance. Missing room for hits, an unusable direction
// or a path that misses the scene gives 0.
size_t SweepShape(const SceneObject& scene, const btConvexShape& shape, const btTransform& from,
                  const Vector3f& motion, float reach, uint32_t sweepFlags, uint32_t groupMask,
                  const ActorObject* excluded, QueryHit* hits, size_t maxHits)
{
    btVector3 direction;
    if (!hits || maxHits == 0 || !UnitDirection(motion, direction))
        return 0;
    const float requested = ToBullet(motion).length();
    // The reach widens the scene's bounds by the shape's size, so a shape whose origin passes
    // outside them can still touch what lies at the edge.
    const float length = scene.ClampToScene(from.getOrigin(), direction, requested, reach);
    if (length <= 0.0f)
        return 0;
    btTransform to = from;
    to.setOrigin(from.getOrigin() + direction * length);
    SweepCallback callback(groupMask, sweepFlags, excluded, length, requested, hits, maxHits);
    scene.World().convexSweepTest(&shape, from, to, callback);
    return callback.count;
}
} // namespace

// Clips the path against the broadphase's bounds, one pair of planes per axis, and returns how far
// the query needs to go from its origin, or -1 if it misses. With grown bounds of -11 to 11, an
// origin at x = -50 and direction +x, it enters at 39 and leaves at 61, so a distance of 1000
// becomes 61 and one of 20 gives -1.
float SceneObject::ClampToScene(const btVector3& origin, const btVector3& direction, float distance,
                                float reach) const
{
    btVector3 low, high;
    m_Broadphase->getBroadphaseAabb(low, high);
    // The extra 1 keeps the bounds from being flat, as those of a single level floor would nearly
    // be.
    const btVector3 grow(reach + 1.0f, reach + 1.0f, reach + 1.0f);
    low -= grow;
    high += grow;
    float enter = 0.0f, leave = std::isfinite(distance) ? distance : FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = origin[axis], d = direction[axis];
        // Along this axis the path stays where it is, so the division below would be by almost
        // nothing. It is either between the two planes all the way or never.
        if (std::fabs(d) < 1e-12f)
        {
            if (o < low[axis] || o > high[axis])
                return -1.0f;
            continue;
        }
        float t0 = (low[axis] - o) / d, t1 = (high[axis] - o) / d;
        // With a negative direction the high plane is met first; the swap keeps t0 as the entry.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return -1.0f;
    }
    // The far end is returned and not the entry: the query still starts at its own origin, so its
    // distances need no correction.
    return leave;
}

namespace
{
// Runs one ray query; false when the ray is unusable or cannot reach the scene.
bool CastRay(const SceneObject& scene, RayCallback& callback, const Vector3f& origin,
             const Vector3f& direction, float maxDistance)
{
    // The negated comparison refuses a NaN distance along with 0 and negative ones, while infinity
    // passes and is cut by the clamp. UnitDirection writes straight into the callback.
    if (!IsFinite(origin) || !UnitDirection(direction, callback.direction) || !(maxDistance > 0.0f))
        return false;
    callback.from = ToBullet(origin);
    callback.requested = maxDistance;
    callback.length = scene.ClampToScene(callback.from, callback.direction, maxDistance, 0.0f);
    if (callback.length <= 0.0f)
        return false;
    scene.World().rayTest(callback.from, callback.from + callback.direction * callback.length, callback);
    return callback.hasHit();
}
} // namespace

bool SceneObject::RaycastClosest(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                 uint32_t groupMask, QueryHit& hit) const
{
    RayCallback callback(RayCallback::kClosest, groupMask);
    if (!CastRay(*this, callback, origin, direction, maxDistance))
        return false;
    // Only reached with a hit, so the caller's hit keeps its old contents when the ray finds
    // nothing.
    hit = callback.DescribedClosest();
    return true;
}

bool SceneObject::RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                             uint32_t groupMask) const
{
    RayCallback callback(RayCallback::kAny, groupMask);
    return CastRay(*this, callback, origin, direction, maxDistance);
}

void SceneObject::RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                             uint32_t groupMask, std::vector<QueryHit>& hits) const
{
    RayCallback callback(RayCallback::kAll, groupMask);
    CastRay(*this, callback, origin, direction, maxDistance);
    // The result is not needed: a refused ray leaves the callback's list empty, and the move then
    // empties the caller's list. Hits come in Bullet's order, not by distance.
    hits = std::move(callback.all);
}

bool SceneObject::RaycastFor(const ShapeObject& prober, const Vector3f& origin, const Vector3f& direction,
                             float maxDistance, QueryHit& hit) const
{
    // The full mask lets every group through here; what the prober may meet is decided by its own
    // group and ignored pairs in MayMeet.
    RayCallback callback(RayCallback::kFirstClosest, 0xFFFFFFFFu, &prober);
    if (!CastRay(*this, callback, origin, direction, maxDistance))
        return false;
    hit = callback.closest;
    return true;
}

size_t SceneObject::SweepCapsule(const Capsule& capsule, const Vector3f& motion, uint32_t sweepFlags,
                                 uint32_t groupMask, QueryHit* hits, size_t maxHits) const
{
    if (!UsableCapsule(capsule))
        return 0;
    const CapsuleQuery query(capsule);
    return SweepShape(*this, *query.shape, query.pose, motion, query.reach, sweepFlags, groupMask, nullptr,
                      hits, maxHits);
}

// Sweeps the actor's solid convex shapes one after another, leaving out the actor itself. For all
// hits they share the caller's array; otherwise the nearest hit over these shapes ends up in entry
// 0.
size_t ActorObject::LinearSweep(const Vector3f& motion, uint32_t sweepFlags, uint32_t groupMask,
                                QueryHit* hits, size_t maxHits) const
{
    if (!hits || maxHits == 0)
        return 0;
    size_t count = 0;
    for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
    {
        if (!shape->IsSolid() || !shape->Convex())
            continue; // a triangle mesh is not swept
        Vector3f low, high;
        shape->GetWorldBounds(low, high);
        // Half the diagonal of the world bounds: a box of 2 by 3 by 6 has a diagonal of 7 and so a
        // reach of 3.5.
        const float reach = 0.5f * (ToBullet(high) - ToBullet(low)).length();
        if (sweepFlags & kSweepAllHits)
            count += SweepShape(m_Scene, *shape->Convex(), shape->WorldTransform(), motion, reach, sweepFlags,
                                groupMask, this, hits + count, maxHits - count);
        else
        {
            // A local hit is needed because a later shape may hit farther away, and writing to the
            // array directly would overwrite the nearer one.
            QueryHit hit;
            if (SweepShape(m_Scene, *shape->Convex(), shape->WorldTransform(), motion, reach, sweepFlags,
                           groupMask, this, &hit, 1) &&
                (count == 0 || hit.distance < hits[0].distance))
            {
                hits[0] = hit;
                count = 1;
            }
        }
        // No room is left, so the remaining shapes could add nothing. In closest mode the loop
        // must go on even when maxHits is 1, since a later shape may be nearer.
        if (count == maxHits && (sweepFlags & kSweepAllHits))
            break;
    }
    return count;
}

namespace
{
std::vector<Shape*> Overlaps(const SceneObject& scene, btCollisionShape& shape, const btTransform& pose,
                             uint32_t groupMask)
{
    // The query object is never added to the world. It points at the caller's shape, which
    // therefore has to live until the contact test is done.
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    OverlapCallback callback(query, groupMask);
    scene.World().contactTest(&query, callback);
    // A member of a local object is not moved by a plain return, so without the move the list
    // would be copied.
    return std::move(callback.shapes);
}
} // namespace

bool SceneObject::CheckSphere(const Sphere& sphere, uint32_t groupMask) const
{
    if (!IsFinite(sphere.centre) || !IsFinite(sphere.radius) || sphere.radius <= 0.0f)
        return false;
    btSphereShape shape(sphere.radius);
    return !Overlaps(*this, shape, btTransform(btQuaternion::getIdentity(), ToBullet(sphere.centre)),
                     groupMask)
                .empty();
}

bool SceneObject::CheckCapsule(const Capsule& capsule, uint32_t groupMask) const
{
    if (!UsableCapsule(capsule))
        return false;
    const CapsuleQuery query(capsule);
    return !Overlaps(*this, *query.shape, query.pose, groupMask).empty();
}

void SceneObject::OverlapSphere(const Sphere& sphere, uint32_t groupMask, std::vector<Shape*>& shapes) const
{
    // Cleared before the checks, so an unusable sphere leaves an empty list and not the previous
    // result.
    shapes.clear();
    if (!IsFinite(sphere.centre) || !IsFinite(sphere.radius) || sphere.radius <= 0.0f)
        return;
    btSphereShape shape(sphere.radius);
    shapes =
        Overlaps(*this, shape, btTransform(btQuaternion::getIdentity(), ToBullet(sphere.centre)), groupMask);
}

// Tests this one shape directly, without the scene's world or its filters: neither a group mask
// nor the raycast flag is looked at. The hit is only written when the ray meets the shape.
bool ShapeObject::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                          QueryHit& hit) const
{
    btVector3 unit;
    if (m_Type == kShapeWheel || !IsFinite(origin) || !UnitDirection(direction, unit) ||
        !(maxDistance > 0.0f))
        return false; // a wheel is no volume
    const btTransform world = WorldTransform();
    btVector3 low, high;
    m_Collision->getAabb(world, low, high);
    const btVector3 from = ToBullet(origin);
    // Past the far side of the shape's bounds the ray finds nothing more.
    const float reach = (0.5f * (low + high) - from).length() + 0.5f * (high - low).length() + 1.0f;
    // With the middle of the bounds 10 away and half their diagonal 2, the reach is 13, so an
    // infinite distance is cast as 13 and a distance of 5 stays 5.
    const float length = std::isfinite(maxDistance) ? std::min(maxDistance, reach) : reach;
    // Bullet wants a collision object to name in its result. The shape and its world pose are
    // passed separately, so the other shapes of a compound body play no part.
    btCollisionObject* object = m_TriggerVolume ? m_TriggerVolume.get() : &m_Actor.Body();
    btCollisionWorld::ClosestRayResultCallback callback(from, from + unit * length);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), from + unit * length), object,
                                    m_Collision.get(), world, callback);
    if (!callback.hasHit())
        return false;
    hit.distance = callback.m_closestHitFraction * length;
    // Relative to the distance asked for and not to the shortened ray, as in the scene's queries;
    // an infinite distance gives 0.
    hit.fraction = hit.distance / maxDistance;
    hit.point = FromBullet(from + unit * hit.distance);
    hit.normal = FromBullet(callback.m_hitNormalWorld);
    hit.shape = const_cast<ShapeObject*>(this);
    return true;
}

} // namespace PhysicsKit
