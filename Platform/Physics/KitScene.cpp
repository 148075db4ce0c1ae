// Platform/Physics/KitScene.cpp
// The SDK and its parameters; scenes: Bullet's world, materials and their combination, groups,
// pair filters, actor creation and release.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "Platform/Physics/KitObjects.h"
#include "Runtime/Utilities/LogAssert.h"

namespace PhysicsKit
{
// --- Checks --------------------------------------------------------------------------------------

bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsUsableRotation(const Quaternionf& q)
{
    if (!IsFinite(q))
        return false;
    // This is the squared length, so the limit stands for a length of 1e-6. The rotation need not
    // be normalized; only one that is practically zero, or whose square overflows, is turned down.
    const float length = SqrMagnitude(q);
    return length > 1e-12f && std::isfinite(length);
}

bool IsUsablePose(const Pose& pose)
{
    return IsFinite(pose.position) && IsUsableRotation(pose.rotation);
}

// Returns false so that a caller can log and leave in one statement. Callers that return something
// else put their own value after a comma.
bool Refuse(const char* operation, const char* reason)
{
    ErrorString(std::string("Physics: ") + operation + " refused: " + reason);
    return false;
}

namespace
{
// Gives a pair one key whichever way round it is named: (7, 3) and (3, 7) both become (3, 7). The
// scene's ignored pairs depend on it for inserting, erasing and looking up.
SerialPair Ordered(uint64_t a, uint64_t b)
{
    return a < b ? SerialPair(a, b) : SerialPair(b, a);
}

bool GroupInRange(uint16_t group0, uint16_t group1, const char* operation)
{
    // The group numbers index tables of kGroupCount entries and are used as shift counts on 32-bit
    // masks, so a larger one must not get any further.
    if (group0 < kGroupCount && group1 < kGroupCount)
        return true;
    return Refuse(operation, "a group is not below 32");
}

// Returns the reason for a refusal, or null for a usable material. Negative friction and
// restitution pass; CombineMaterials raises a negative result to 0.
const char* CheckMaterial(const MaterialDescription& m)
{
    if (!IsFinite(m.dynamicFriction) || !IsFinite(m.staticFriction) || !IsFinite(m.restitution) ||
        !IsFinite(m.dynamicFriction2) || !IsFinite(m.staticFriction2) || !IsFinite(m.anisotropyDirection))
        return "a value is not finite";
    // A range test, which relies on the known modes lying without gaps between average and
    // maximum.
    if (m.frictionCombine < kCombineAverage || m.frictionCombine > kCombineMaximum ||
        m.restitutionCombine < kCombineAverage || m.restitutionCombine > kCombineMaximum)
        return "a combine mode is unknown";
    return nullptr;
}

// Reads actor.body without a test, so it may only be called for a description that has one. Like
// CheckMaterial it returns the first reason found, or null.
const char* CheckBody(const ActorDescription& actor)
{
    const BodyDescription& body = *actor.body;
    if (!IsUsablePose(body.massLocalPose) || !IsFinite(body.linearVelocity) ||
        !IsFinite(body.angularVelocity))
        return "the centre of mass or a velocity is not finite";
    // A mass of exactly 0 gets past this test, as it is allowed together with a density; that is
    // settled further down.
    if (!IsFinite(body.mass) || body.mass < 0.0f)
        return "a mass of 0 or less";
    if (!IsFinite(body.massSpaceInertia) || body.massSpaceInertia.x < 0.0f ||
        body.massSpaceInertia.y < 0.0f || body.massSpaceInertia.z < 0.0f)
        return "the inertia is not finite or negative";
    if (!IsFinite(body.linearDamping) || !IsFinite(body.angularDamping) || body.linearDamping < 0.0f ||
        body.angularDamping < 0.0f)
        return "a negative or non-finite damping";
    if (!IsFinite(body.maxAngularVelocity) || !IsFinite(body.sleepLinearVelocity) ||
        !IsFinite(body.sleepAngularVelocity) || !IsFinite(body.wakeUpCounter) || !IsFinite(actor.density))
        return "a limit, counter or density is not finite";
    if (body.solverIterationCount < 1 || body.solverIterationCount > 255)
        return "the solver iteration count is not within 1..255";
    // Trigger shapes do not count as solid, so a body made of triggers alone has to bring its own
    // mass and inertia.
    const bool hasSolid =
        std::any_of(actor.shapes.begin(), actor.shapes.end(),
                    [](const ShapeDescription& s) { return (s.flags & kShapeTrigger) == 0; });
    // Only an inertia of 0 on all three axes counts as not given; (0, 1, 1) is taken as a given
    // one.
    const bool noInertia =
        body.massSpaceInertia.x == 0.0f && body.massSpaceInertia.y == 0.0f && body.massSpaceInertia.z == 0.0f;
    // Zero stands for "not given" here and needs both a solid shape and a density above 0 beside
    // it.
    if (body.mass == 0.0f && (!hasSolid || actor.density <= 0.0f))
        return "a mass of 0 or less";
    if (noInertia && !hasSolid)
        return "a body without inertia needs a solid shape";
    return nullptr;
}

// For 0.2 and 0.8 the minimum gives 0.2, multiply 0.16, the maximum 0.8, and the average, which
// also serves as the default, 0.5.
float Combine(int mode, float a, float b)
{
    switch (mode)
    {
    case kCombineMinimum:
        return std::min(a, b);
    case kCombineMultiply:
        return a * b;
    case kCombineMaximum:
        return std::max(a, b);
    default:
        return 0.5f * (a + b);
    }
}

// Below this sliding speed at a contact point (m/s) a material's static friction applies.
constexpr float kStaticFrictionSpeed = 0.01f;

// The friction of one material for the way the point slides. An anisotropic one blends by the
// squared cosine between the slide and its special direction: with 0.2 and 0.8 a slide along that
// direction gets 0.8, one across it 0.2, and one at 45 degrees 0.5.
float MaterialFriction(const MaterialDescription& material, bool sliding, const btVector3& slideDirection,
                       const btMatrix3x3& shapeBasis)
{
    const float primary = sliding ? material.dynamicFriction : material.staticFriction;
    // A zero slide direction means the point is at rest or slower than the limit; there is no
    // angle to blend by then, so the primary value stands.
    if (!(material.flags & kMaterialAnisotropic) || slideDirection.isZero())
        return primary;
    // The direction is stored in the shape's own axes and turned into the world, where the slide
    // direction is given. A zero one cannot be normalized, hence the test that follows.
    btVector3 direction = shapeBasis * ToBullet(material.anisotropyDirection);
    if (direction.length2() <= 0.0f)
        return primary;
    direction.normalize();
    const float cosine = direction.dot(slideDirection);
    const float secondary = sliding ? material.dynamicFriction2 : material.staticFriction2;
    return primary * (1.0f - cosine * cosine) + secondary * cosine * cosine;
}

btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body || body->isStaticObject())
        return btVector3(0, 0, 0);
    // Bullet takes the offset from the centre of mass, not the world position, and adds the spin's
    // share. Spinning at 2 about z, a point 1 along x moves at 2 along y on top of the body's own
    // velocity.
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// --- Process-wide Bullet callbacks ---------------------------------------------------------------

// The kit shape a contact's side belongs to: a triangle of a mesh belongs to its mesh shape.
const ShapeObject* ContactShape(const btCollisionObjectWrapper* wrapper)
{
    if (wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && wrapper->m_parent)
        return ShapeOf(wrapper->m_parent->getCollisionShape());
    return ShapeOf(wrapper->getCollisionShape());
}

// A triangle of a mesh shape against a convex shape: a contact normal that points at an inner edge
// (one the triangle shares with its neighbour) or vertex is turned to what the faces there allow, so
// bodies rest and slide over the mesh's seams as over one surface. Spheres get it only from meshes
// that ask for smooth sphere collisions.
void InnerEdgeContact(btManifoldPoint& point, const btCollisionObjectWrapper* triangle, int part, int index,
                      const btCollisionObjectWrapper* other)
{
    if (triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE || !triangle->m_parent)
        return;
    const ShapeObject* mesh = ShapeOf(triangle->m_parent->getCollisionShape());
    const ShapeObject* convex = ShapeOf(other->getCollisionShape());
    if (!mesh || !convex || mesh->GetType() != kShapeMesh)
        return;
    if (convex->GetType() == kShapeSphere && !(mesh->GetFlags() & kShapeSmoothSphereCollisions))
        return;
    // Copied and not referenced, because the adjustment below rewrites the normal inside the point
    // and the two are compared afterwards.
    const btVector3 raw = point.m_normalWorldOnB;
    const btVector3 onTriangle = point.m_positionWorldOnB; // a point of the triangle's plane
    btAdjustInternalEdgeContacts(point, triangle, other, part, index);
    // A cosine above 0.9999 is a turn of less than about 0.8 degrees. The normal then counts as
    // unchanged, and the positions Bullet computed still fit it.
    if (point.m_normalWorldOnB.dot(raw) > 0.9999f)
        return;
    // A round shape met the edge or corner with a point off its side; along the turned normal its
    // nearest point is the one straight below its core (the sphere's centre, the capsule's segment),
    // else the push there would roll it.
    const btCollisionShape* shape = other->getCollisionShape();
    // A reference into the point, so this is the normal after the adjustment.
    const btVector3& normal = point.m_normalWorldOnB;
    const btTransform& pose = other->getWorldTransform();
    btVector3 core = pose.getOrigin();
    float radius = 0.0f;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
    else if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
    {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        radius = capsule->getRadius();
        const btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis());
        const float half = capsule->getHalfHeight();
        // Moves the core to the spot on the capsule's segment nearest the contact and stops at its
        // ends: with a half height of 1 and a contact 1.4 along the axis, the core is the end
        // sphere's centre at 1.
        core += axis * std::clamp((point.m_positionWorldOnA - core).dot(axis), -half, half);
    }
    else
        return;
    // The normal points from the triangle towards the shape, so the surface point facing the
    // triangle lies one radius back along it.
    const btVector3 onShape = core - normal * radius;
    // Measured against the triangle's plane along the new normal. When that normal is the plane's
    // own, a core 0.4 above it with radius 0.5 gives -0.1, which is a penetration of 0.1.
    point.m_distance1 = (onShape - onTriangle).dot(normal);
    point.m_positionWorldOnA = onShape;
    point.m_positionWorldOnB = onShape - normal * point.m_distance1;
    // The local points must follow the world points: Bullet recomputes the world positions and the
    // distance of a kept contact from them, so stale ones would bring the old contact back.
    point.m_localPointA = pose.invXform(point.m_positionWorldOnA);
    point.m_localPointB = triangle->getWorldTransform().invXform(point.m_positionWorldOnB);
}

bool OnContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int part0, int index0,
                    const btCollisionObjectWrapper* wrapper1, int part1, int index1)
{
    // A mesh is always the manifold's second body (B), the side Bullet's edge adjustment reads.
    (void)part0;
    (void)index0;
    // Runs before the materials are combined, because the combination reads the normal and the
    // positions that this step may change.
    InnerEdgeContact(point, wrapper1, part1, index1, wrapper0);
    const ShapeObject* shape0 = ContactShape(wrapper0);
    const ShapeObject* shape1 = ContactShape(wrapper1);
    // Both sides must be kit shapes for their materials to be looked up; otherwise the point keeps
    // the friction and restitution Bullet gave it.
    if (shape0 && shape1)
        shape0->Owner().Owner().CombineMaterials(point, *wrapper0, *shape0, *wrapper1, *shape1);
    return true;
}

bool ChildShapesMayCollide(const btCollisionShape* a, const btCollisionShape* b)
{
    const ShapeObject* shape0 = ShapeOf(a);
    const ShapeObject* shape1 = ShapeOf(b);
    // A child without the kit's tag has no groups to check, so Bullet goes ahead with the pair.
    if (!shape0 || !shape1)
        return true;
    return shape0->Owner().Owner().ShapesMayCollide(*shape0, *shape1);
}

// The pair the near callback has just let through: Bullet's default callback asks the dispatcher
// about it straight away, and the kit's filter need not run twice on the same pair.
thread_local const btCollisionObject* gApprovedPair[2] = {nullptr, nullptr};

// A pair the kit filters out keeps no contacts, so none of its old points reach the solver.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* object0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Bullet makes no contacts between two resting objects; the filter is only needed there to clear
    // points a filter change has left (the bodies read here are the ones Bullet reads anyway).
    if (!object0->isActive() && !object1->isActive())
    {
        // The scene raises its flag when a group or pair setting changes. Without it a resting
        // pair is left alone, which spares the filter for sleeping bodies.
        const ActorObject* owner = OwnerOf(object0);
        if (!owner || !owner->Owner().FiltersChangedSinceStep())
            return;
    }
    const ActorObject* actor = OwnerOf(object0);
    if (actor && !actor->Owner().ObjectsMayCollide(*object0, *object1))
    {
        // A pair that has not been through collision detection yet has no algorithm, and so no
        // contacts to clear.
        if (pair.m_algorithm)
        {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
        }
        // Leaves without Bullet's default callback, so no new contacts are made for the pair
        // either.
        return;
    }
    // Holds only for the duration of the call below. Both entries are reset after it, so a later
    // question about the same pair, as from a continuous sweep, runs the filter anew.
    gApprovedPair[0] = object0;
    gApprovedPair[1] = object1;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    gApprovedPair[0] = gApprovedPair[1] = nullptr;
}

// Bullet asks the dispatcher before it makes contacts and before a continuous-collision sweep stops a
// fast body, so the kit's object filter holds for both.
// Room for a few touching pairs up front in Bullet's own working lists, which it keeps from step to
// step grown to the largest step so far: a scene's first touches then allocate nothing there either
// (the island manager's lists are Bullet's private ones and still grow once).
constexpr int kReservedManifolds = 16;
// A Bullet manifold keeps up to four points, so 16 manifolds make room for 64.
constexpr int kReservedContactPoints = 4 * kReservedManifolds;
constexpr int kReservedSolverBodies = 32;

struct Dispatcher : btCollisionDispatcher
{
    explicit Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration)
    {
        m_manifoldsPtr.reserve(kReservedManifolds);
    }

    bool needsCollision(const btCollisionObject* object0, const btCollisionObject* object1) override
    {
        // Bullet's own answer comes first, and a refusal there, such as for two inactive objects,
        // is final. The kit's filter can only narrow it.
        if (!btCollisionDispatcher::needsCollision(object0, object1))
            return false;
        // Compared in the order NearCallback stored them. If the two came the other way round, the
        // filter would merely run once more with the same outcome.
        if (object0 == gApprovedPair[0] && object1 == gApprovedPair[1])
            return true;
        const ActorObject* actor = OwnerOf(object0);
        return !actor || actor->Owner().ObjectsMayCollide(*object0, *object1);
    }
};

// Bullet's solver with its per-step pools reserved.
struct ReservedSolver : btSequentialImpulseConstraintSolver
{
    // The friction pools are twice the size of the contact pools, since the scene turns on two
    // friction directions per point: 64 points need 128 friction rows.
    ReservedSolver()
    {
        m_tmpSolverBodyPool.reserve(kReservedSolverBodies);
        m_tmpSolverContactConstraintPool.reserve(kReservedContactPoints);
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * kReservedContactPoints);
        m_orderTmpConstraintPool.reserve(kReservedContactPoints);
        m_orderFrictionConstraintPool.reserve(2 * kReservedContactPoints);
    }
};

// Broadphase pairs: never two objects of one actor, never two static actors. Decisions here are
// cached by Bullet, so they rest only on what never changes for an object.
struct PairFilter : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const ActorObject* actor0 = OwnerOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        const ActorObject* actor1 = OwnerOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        // An object without an owning actor falls back to Bullet's usual test, in which each
        // side's group must be in the other's mask.
        if (!actor0 || !actor1)
            return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                   (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
        // The owner is compared, so an actor's trigger volumes never pair with its own body.
        // Groups, ignored pairs and the collision flag can change later and are left to
        // ObjectsMayCollide.
        return actor0 != actor1 && (actor0->IsDynamic() || actor1->IsDynamic());
    }
};
} // namespace

void InstallBulletCallbacks()
{
    static std::once_flag installed;
    // These hooks are globals of Bullet, shared by the whole process. However many SDK objects are
    // made, they are set once, and a second thread arriving meanwhile waits until that is done.
    std::call_once(installed,
                   []
                   {
                       gContactAddedCallback = OnContactAdded;
                       gCompoundChildShapePairCallback = ChildShapesMayCollide;
                       gCompoundCompoundChildShapePairCallback = ChildShapesMayCollide;
                   });
}

// --- Lookups -------------------------------------------------------------------------------------

ActorObject* ActorOf(const btCollisionObject* object)
{
    // The user index tells what kind of thing the user pointer leads to. It must be checked before
    // the cast, because actors and trigger shapes both use the pointer of a collision object.
    return object && object->getUserIndex() == kActorObjectTag
               ? static_cast<ActorObject*>(object->getUserPointer())
               : nullptr;
}

ShapeObject* TriggerShapeOf(const btCollisionObject* object)
{
    return object && object->getUserIndex() == kTriggerObjectTag
               ? static_cast<ShapeObject*>(object->getUserPointer())
               : nullptr;
}

ShapeObject* ShapeOf(const btCollisionShape* shape)
{
    return shape && shape->getUserIndex() == kShapeTag ? static_cast<ShapeObject*>(shape->getUserPointer())
                                                       : nullptr;
}

// Works for an actor's body and for its trigger volumes alike. Null means the object is neither,
// and the filters treat that case separately.
ActorObject* OwnerOf(const btCollisionObject* object)
{
    if (ActorObject* actor = ActorOf(object))
        return actor;
    if (ShapeObject* shape = TriggerShapeOf(object))
        return &shape->Owner();
    return nullptr;
}

// The child index only matters for an actor's body; a trigger volume carries one shape, so the
// index is ignored there.
ShapeObject* ShapeAt(const btCollisionObject* object, int childIndex)
{
    if (ShapeObject* trigger = TriggerShapeOf(object))
        return trigger;
    if (ActorObject* actor = ActorOf(object))
        return actor->SolidShape(childIndex);
    return nullptr;
}

ShapeObject* ShapeAtHit(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                        int& triangle)
{
    triangle = -1;
    // With a part below 0 the index names a child of a compound and not a triangle. No info at all
    // means the object is a single shape, for which -1 is passed on.
    if (!info || info->m_shapePart < 0)
        return ShapeAt(object, info ? info->m_triangleIndex : -1);
    // A triangle-mesh part: the index is the triangle. In a compound the child is not told; it is the
    // body's first solid triangle-mesh shape.
    if (ShapeObject* trigger = TriggerShapeOf(object))
    {
        triangle = info->m_triangleIndex;
        return trigger;
    }
    ActorObject* actor = ActorOf(object);
    if (!actor)
        return nullptr;
    triangle = info->m_triangleIndex;
    if (ShapeObject* direct = actor->DirectShape())
        return direct;
    for (const SlotPool<ShapeObject>::Pointer& shape : actor->Shapes())
        if (shape->IsSolid() && shape->GetType() == kShapeMesh)
            return shape.get();
    return nullptr;
}

// --- SDK -----------------------------------------------------------------------------------------

std::unique_ptr<SDK> CreateSDK()
{
    return std::make_unique<SDKObject>();
}

SDKObject::SDKObject()
{
    InstallBulletCallbacks();
}

SDKObject::~SDKObject() = default;

Scene* SDKObject::CreateScene()
{
    // The scene lives behind its own pointer, so the address handed out stays good when the vector
    // grows.
    m_Scenes.push_back(std::make_unique<SceneObject>(*this));
    return m_Scenes.back().get();
}

void SDKObject::ReleaseScene(Scene& scene)
{
    auto found = std::find_if(m_Scenes.begin(), m_Scenes.end(),
                              [&](const std::unique_ptr<SceneObject>& s) { return s.get() == &scene; });
    // Erasing destroys the scene and with it its actors, joints and world. A scene that is not in
    // the list is ignored.
    if (found != m_Scenes.end())
        m_Scenes.erase(found);
}

// Stores a process parameter and refuses a non-finite value before looking at which one it is, so
// a refusal changes nothing. Only the skin width is checked for its sign; the others are kept as
// given.
bool SDKObject::SetParameter(Parameter parameter, float value)
{
    if (!IsFinite(value))
        return Refuse("SDK::SetParameter", "the value is not finite");
    switch (parameter)
    {
    case kSkinWidth:
        if (value < 0.0f)
            return Refuse("SDK::SetParameter", "a negative skin width");
        m_SkinWidth = value;
        return true;
    case kSleepLinearVelocitySquared:
        m_SleepLinearSquared = value;
        return true;
    case kSleepAngularVelocitySquared:
        m_SleepAngularSquared = value;
        return true;
    case kBounceThreshold:
        m_BounceThreshold = value;
        return true;
    case kMaxAngularVelocity:
        m_MaxAngularVelocity = value;
        return true;
    case kContinuousCollision:
        m_ContinuousCollision = value;
        return true;
    case kContinuousCollisionEpsilon:
        m_ContinuousEpsilon = value;
        return true;
    }
    return Refuse("SDK::SetParameter", "the parameter is unknown");
}

float SDKObject::GetParameter(Parameter parameter) const
{
    switch (parameter)
    {
    case kSkinWidth:
        return m_SkinWidth;
    case kSleepLinearVelocitySquared:
        return m_SleepLinearSquared;
    case kSleepAngularVelocitySquared:
        return m_SleepAngularSquared;
    case kBounceThreshold:
        return m_BounceThreshold;
    case kMaxAngularVelocity:
        return m_MaxAngularVelocity;
    case kContinuousCollision:
        return m_ContinuousCollision;
    case kContinuousCollisionEpsilon:
        return m_ContinuousEpsilon;
    }
    // An unknown parameter reads as 0, which cannot be told from one that was set to 0.
    return 0.0f;
}

// --- Scene ---------------------------------------------------------------------------------------

SceneObject::SceneObject(SDKObject& sdk)
    : m_SDK(sdk), m_Configuration(new btDefaultCollisionConfiguration),
      m_Dispatcher(new Dispatcher(m_Configuration.get())), m_Broadphase(new btDbvtBroadphase),
      m_PairFilter(new PairFilter), m_Solver(new ReservedSolver)
{
    m_Dispatcher->setNearCallback(NearCallback);
    // The stack of its ray tests, which Bullet sizes at the first one and keeps.
    for (int i = 0; i < m_Broadphase->m_rayTestStacks.size(); ++i)
        m_Broadphase->m_rayTestStacks[i].reserve(btDbvt::DOUBLE_STACKSIZE);
    // Triangle meshes on moving bodies are GImpact meshes.
    btGImpactCollisionAlgorithm::registerAlgorithm(m_Dispatcher.get());
    // Has to be in place before objects enter the world, since the pair cache asks it when two
    // objects first overlap and keeps the answer.
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_PairFilter.get());
    m_World = std::make_unique<SceneWorld>(*this, m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                           m_Configuration.get());
    // The world starts without gravity; SetGravity brings it in.
    m_World->setGravity(btVector3(0, 0, 0));
    // Friction along both directions of the surface at every point: by default Bullet holds a point
    // along one only (the sliding direction, or an arbitrary one at rest), and a body resting on a
    // slope on a line of points (a capsule lying down it) creeps along the other.
    m_World->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // Room for a few touching pairs up front: a scene's first touches then allocate nothing either.
    constexpr size_t kReservedPairs = 16;
    // Resized and not just reserved, because the entries must exist for their own point lists to
    // get room in the loop below.
    m_StepStorage.contacts.resize(kReservedPairs);
    for (StepContact& entry : m_StepStorage.contacts)
        entry.pair.points.reserve(4);
    m_StepStorage.triggers.reserve(kReservedPairs);
    m_StepStorage.touching.reserve(kReservedPairs);
    m_StepStorage.ended.reserve(kReservedPairs);
    m_StepStorage.triggerEvents.reserve(kReservedPairs);
    m_StepStorage.contactEvents.reserve(kReservedPairs);
    m_TouchingActors.reserve(kReservedPairs);
    m_TouchingTriggers.reserve(kReservedPairs);
    // Index 0 is the default material. ReleaseMaterial refuses it, so it is there for as long as
    // the scene is, and MaterialFor can fall back on it.
    m_Materials.push_back(MaterialDescription());
    for (int i = 0; i < kGroupCount; ++i)
    {
        // At the start a group collides with all 32 groups, its own included, and no pair of actor
        // groups has contact flags.
        m_GroupCollision[i] = 0xFFFFFFFFu;
        for (int j = 0; j < kGroupCount; ++j)
            m_ActorGroupPairFlags[i][j] = 0;
    }
}

SceneObject::~SceneObject()
{
    // Joints go first (they name the bodies), then the actors, which take their bodies and trigger
    // volumes out of the world.
    m_Joints.clear();
    // This list holds bare pointers to actors and their bodies, so it is emptied before the actors
    // go.
    m_DynamicActors.clear();
    // Actors go one at a time, the latest first, while the scene's other members still exist; left
    // to the members' own destruction, that would hang on the order they are declared in.
    while (!m_Actors.empty())
        m_Actors.pop_back();
}

// Hands over a compound kept from earlier, or null when there is none and the caller has to make
// its own.
std::unique_ptr<btCompoundShape> SceneObject::TakeSpareCompound()
{
    if (m_SpareCompounds.empty())
        return nullptr;
    std::unique_ptr<btCompoundShape> compound = std::move(m_SpareCompounds.back());
    m_SpareCompounds.pop_back();
    return compound;
}

// Takes ownership of the compound. Children are removed from the back because Bullet fills a gap
// with the last child; from the end nothing is moved and the indices still to come stay right.
void SceneObject::KeepSpareCompound(std::unique_ptr<btCompoundShape> compound)
{
    // Emptied to a new compound's state: no children, the unset bounds; the lists keep their storage.
    for (int index = compound->getNumChildShapes() - 1; index >= 0; --index)
        compound->removeChildShapeByIndex(index);
    compound->recalculateLocalAabb();
    m_SpareCompounds.push_back(std::move(compound));
}

btDiscreteDynamicsWorld& SceneObject::World() const
{
    return *m_World;
}

bool SceneObject::SetGravity(const Vector3f& gravity)
{
    // A refusal comes before anything is changed, so the old gravity stays in force and no actor
    // is woken.
    if (!IsFinite(gravity))
        return Refuse("Scene::SetGravity", "the gravity is not finite");
    m_Gravity = gravity;
    // Bullet hands the new gravity to awake bodies only, and pulls only awake ones: wake the rest first.
    for (const auto& actor : m_Actors)
        if (actor->IsSimulated() && !actor->ReadBodyFlag(kBodyDisableGravity) && actor->IsSleeping())
            actor->WakeUp(0.4f);
    m_World->setGravity(ToBullet(gravity));
    return true;
}

uint16_t SceneObject::CreateMaterial(const MaterialDescription& description)
{
    // Refuse logs the reason and the comma then yields the invalid index, so a caller sees a
    // failure and not material 0, which a plain false would turn into.
    if (const char* reason = CheckMaterial(description))
        return Refuse("Scene::CreateMaterial", reason), kInvalidMaterial;
    if (!m_FreeMaterials.empty())
    {
        // The index released last is used first. An index kept after its release may therefore
        // name a different material later on.
        const uint16_t index = m_FreeMaterials.back();
        m_FreeMaterials.pop_back();
        m_Materials[index] = description;
        return index;
    }
    // Keeps kInvalidMaterial itself from being given out: the highest index handed out is one
    // below it.
    if (m_Materials.size() >= kInvalidMaterial)
        return Refuse("Scene::CreateMaterial", "every material index is taken"), kInvalidMaterial;
    m_Materials.push_back(description);
    return static_cast<uint16_t>(m_Materials.size() - 1);
}

// Gives back a material and moves its shapes to the default one. Index 0 cannot be released, and
// an index already released is refused, which keeps it from entering the free list twice.
bool SceneObject::ReleaseMaterial(uint16_t index)
{
    if (index == 0 || index >= m_Materials.size() || !m_Materials[index])
        return false;
    // Has to happen before the index is free for reuse; shapes still holding it would otherwise
    // take on whatever material gets it next.
    for (const auto& actor : m_Actors)
        for (const SlotPool<ShapeObject>::Pointer& shape : actor->Shapes())
            if (shape->GetMaterial() == index)
                shape->SetMaterial(0);
    // The slot is emptied but stays in the vector, since an index is a position and erasing would
    // shift the ones above it.
    m_Materials[index].reset();
    m_FreeMaterials.push_back(index);
    return true;
}

bool SceneObject::SetMaterial(uint16_t index, const MaterialDescription& description)
{
    // An index not in use gives a silent false, while a bad description is logged. Index 0 is
    // accepted, so the default material can be changed, along with whatever falls back on it.
    if (index >= m_Materials.size() || !m_Materials[index])
        return false;
    if (const char* reason = CheckMaterial(description))
        return Refuse("Scene::SetMaterial", reason);
    m_Materials[index] = description;
    return true;
}

bool SceneObject::GetMaterial(uint16_t index, MaterialDescription& description) const
{
    // On false the caller's description is left untouched.
    if (index >= m_Materials.size() || !m_Materials[index])
        return false;
    description = *m_Materials[index];
    return true;
}

// The lookup used while contacts are made; it always returns a material, the default one for an
// index that is out of range or released.
const MaterialDescription& SceneObject::MaterialFor(uint16_t index) const
{
    if (index < m_Materials.size() && m_Materials[index])
        return *m_Materials[index];
    return *m_Materials[0];
}

// Sets friction and restitution of one contact point from the materials of its two shapes. It runs
// when Bullet adds the point, through OnContactAdded, so the sliding speed is the one at that
// moment.
void SceneObject::CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper& wrapper0,
                                   const ShapeObject& shape0, const btCollisionObjectWrapper& wrapper1,
                                   const ShapeObject& shape1) const
{
    const MaterialDescription& material0 = MaterialFor(shape0.GetMaterial());
    const MaterialDescription& material1 = MaterialFor(shape1.GetMaterial());
    // Whether the point slides, and which way, only matters to materials whose friction depends on it.
    bool sliding = false;
    btVector3 slide(0, 0, 0);
    if (((material0.flags | material1.flags) & kMaterialAnisotropic) ||
        material0.staticFriction != material0.dynamicFriction ||
        material1.staticFriction != material1.dynamicFriction)
    {
        // The middle between the two surface points, so that both bodies' velocities are taken at
        // the same place even when the shapes overlap a little.
        const btVector3 position = 0.5f * (point.getPositionWorldOnA() + point.getPositionWorldOnB());
        const btVector3 relative = PointVelocity(wrapper0.getCollisionObject(), position) -
                                   PointVelocity(wrapper1.getCollisionObject(), position);
        const btVector3& normal = point.m_normalWorldOnB;
        // Takes out the part along the normal, which is approach and not sliding: a relative
        // velocity of (3, -1, 0) on a normal of (0, 1, 0) leaves (3, 0, 0).
        slide = relative - normal * normal.dot(relative);
        sliding = slide.length() > kStaticFrictionSpeed;
        // Below the speed limit the direction is set to zero, which tells MaterialFriction that
        // there is none. Normalizing a vector that short would make a direction out of noise.
        if (sliding)
            slide.normalize();
        else
            slide.setZero();
    }

    float friction = 0.0f;
    // One material with the no-friction flag is enough to leave the point at 0. Otherwise, if the
    // two ask for different combine modes, the one with the higher value wins, and the same goes
    // for restitution.
    if (!((material0.flags | material1.flags) & kMaterialNoFriction))
        friction =
            Combine(std::max(material0.frictionCombine, material1.frictionCombine),
                    MaterialFriction(material0, sliding, slide, wrapper0.getWorldTransform().getBasis()),
                    MaterialFriction(material1, sliding, slide, wrapper1.getWorldTransform().getBasis()));
    // Materials may carry negative values, and the solver should not be handed a negative
    // friction.
    point.m_combinedFriction = std::max(0.0f, friction);
    point.m_combinedRestitution =
        std::max(0.0f, Combine(std::max(material0.restitutionCombine, material1.restitutionCombine),
                               material0.restitution, material1.restitution));
}

// Stores the flags both ways round, so the order of the groups does not matter when they are read.
// Bits outside kContactAll are dropped.
void SceneObject::SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags)
{
    if (!GroupInRange(group0, group1, "Scene::SetActorGroupPairFlags"))
        return;
    m_ActorGroupPairFlags[group0][group1] = flags & kContactAll;
    m_ActorGroupPairFlags[group1][group0] = flags & kContactAll;
}

uint32_t SceneObject::GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const
{
    // A group out of range reads as 0 without a log entry, unlike in the setter.
    if (group0 >= kGroupCount || group1 >= kGroupCount)
        return 0;
    return m_ActorGroupPairFlags[group0][group1];
}

void SceneObject::SetGroupCollision(uint16_t group0, uint16_t group1, bool collide)
{
    if (!GroupInRange(group0, group1, "Scene::SetGroupCollision"))
        return;
    // Tells the near callback to look at resting pairs too, so that contacts the new setting
    // forbids are cleared there as well.
    FiltersChanged();
    if (collide)
    {
        // Sets both halves of the matrix: for groups 2 and 5, bit 5 in row 2 and bit 2 in row 5.
        // ShapesMayCollide reads only one row and depends on the two agreeing.
        m_GroupCollision[group0] |= 1u << group1;
        m_GroupCollision[group1] |= 1u << group0;
    }
    else
    {
        m_GroupCollision[group0] &= ~(1u << group1);
        m_GroupCollision[group1] &= ~(1u << group0);
    }
}

bool SceneObject::GetGroupCollision(uint16_t group0, uint16_t group1) const
{
    if (group0 >= kGroupCount || group1 >= kGroupCount)
        return false;
    return (m_GroupCollision[group0] & (1u << group1)) != 0;
}

void SceneObject::SetShapePairIgnored(Shape& shape0, Shape& shape1, bool ignore)
{
    // The key is built from the shapes' serials in ascending order, so a pair set one way round
    // can be cleared or looked up the other way.
    const SerialPair key =
        Ordered(static_cast<ShapeObject&>(shape0).Serial(), static_cast<ShapeObject&>(shape1).Serial());
    FiltersChanged();
    if (ignore)
        m_IgnoredShapePairs.insert(key);
    else
        m_IgnoredShapePairs.erase(key);
}

bool SceneObject::IsShapePairIgnored(const Shape& shape0, const Shape& shape1) const
{
    return m_IgnoredShapePairs.count(Ordered(static_cast<const ShapeObject&>(shape0).Serial(),
                                             static_cast<const ShapeObject&>(shape1).Serial())) != 0;
}

// The filter for two single shapes, used for whole objects, for children of compounds and for a
// prober's ray. Shapes of one actor never collide, then the group matrix decides, then the ignored
// pairs.
bool SceneObject::ShapesMayCollide(const ShapeObject& shape0, const ShapeObject& shape1) const
{
    if (&shape0.Owner() == &shape1.Owner())
        return false;
    if (!(m_GroupCollision[shape0.GetGroup()] & (1u << shape1.GetGroup())))
        return false;
    // The empty test saves building a key and searching in scenes without ignored pairs, which
    // counts here as this runs for many pairs in a step.
    return m_IgnoredShapePairs.empty() ||
           m_IgnoredShapePairs.count(Ordered(shape0.Serial(), shape1.Serial())) == 0;
}

// Decides for two whole objects what can be decided without knowing which children meet. True is
// only final for single shapes; where a compound takes part, ChildShapesMayCollide still asks for
// each child pair.
bool SceneObject::ObjectsMayCollide(const btCollisionObject& object0, const btCollisionObject& object1) const
{
    const ActorObject* actor0 = OwnerOf(&object0);
    const ActorObject* actor1 = OwnerOf(&object1);
    if (!actor0 || !actor1)
        return true;
    if (actor0 == actor1 || actor0->ReadFlag(kActorDisableCollision) ||
        actor1->ReadFlag(kActorDisableCollision))
        return false;
    const ShapeObject* trigger0 = TriggerShapeOf(&object0);
    const ShapeObject* trigger1 = TriggerShapeOf(&object1);
    if (trigger0 && trigger1)
        return false;
    // Comes before the test for simulated actors, so a trigger can meet an actor that is not
    // simulated.
    if (trigger0 || trigger1)
    {
        const ShapeObject& trigger = trigger0 ? *trigger0 : *trigger1;
        const ActorObject& other = trigger0 ? *actor1 : *actor0;
        if (const ShapeObject* solid = other.DirectShape())
            return ShapesMayCollide(trigger, *solid);
        // Without a single solid shape the other actor is either a compound, whose children are
        // asked later, or has nothing solid for the trigger to meet.
        return other.IsCompound();
    }
    // With neither side simulated, a contact would have nothing to push.
    if (!actor0->IsSimulated() && !actor1->IsSimulated())
        return false;
    // An actor with neither a single shape nor a compound has no solid shape, only triggers at
    // most, so its body takes part in no contact.
    if ((!actor0->DirectShape() && !actor0->IsCompound()) ||
        (!actor1->DirectShape() && !actor1->IsCompound()))
        return false;
    if (actor0->DirectShape() && actor1->DirectShape())
        return ShapesMayCollide(*actor0->DirectShape(), *actor1->DirectShape());
    return true;
}

// Checks the whole description before anything is made, so a refused one leaves the scene as it
// was and returns null. The actor belongs to the scene; the caller gets a plain pointer that ends
// with ReleaseActor or the scene.
Actor* SceneObject::CreateActor(const ActorDescription& description)
{
    if (!IsUsablePose(description.globalPose))
        return Refuse("Scene::CreateActor", "the pose is not finite"), nullptr;
    if (description.group >= kGroupCount)
        return Refuse("Scene::CreateActor", "the group is not below 32"), nullptr;
    for (const ShapeDescription& shape : description.shapes)
        if (const char* reason = ShapeObject::CheckDescription(shape))
            return Refuse("Scene::CreateActor", reason), nullptr;
    if (description.body)
        if (const char* reason = CheckBody(description))
            return Refuse("Scene::CreateActor", reason), nullptr;
    m_Actors.push_back(m_ActorSlots.Make(*this, NextSerial(), description));
    // A second list for dynamic actors with their bodies at hand. Its pointers are bare, so
    // ReleaseActor has to take the entry out before the actor is destroyed.
    if (m_Actors.back()->IsDynamic())
        m_DynamicActors.push_back(DynamicActor{m_Actors.back().get(), &m_Actors.back()->Body()});
    return m_Actors.back().get();
}

// Takes an actor out in a fixed order: joints let go of it, the scene's records of it and its
// shapes are dropped, then its entry among the dynamic actors, and last the actor itself, which
// the steps before still read. An actor of another scene is ignored.
void SceneObject::ReleaseActor(Actor& actor)
{
    auto found = std::find_if(m_Actors.begin(), m_Actors.end(),
                              [&](const SlotPool<ActorObject>::Pointer& a) { return a.get() == &actor; });
    if (found == m_Actors.end())
        return;
    UnbindJoints(**found);
    ForgetActor(**found);
    m_DynamicActors.erase(std::remove_if(m_DynamicActors.begin(), m_DynamicActors.end(),
                                         [&](const DynamicActor& entry) { return entry.actor == &actor; }),
                          m_DynamicActors.end());
    m_Actors.erase(found);
}

size_t SceneObject::GetStaticShapeCount() const
{
    size_t count = 0;
    for (const auto& actor : m_Actors)
        if (!actor->IsDynamic())
            count += actor->GetShapeCount();
    return count;
}

// Drops what the scene remembers about a shape: its part as a wheel's ground, its trigger touches
// and its ignored pairs. The shape must still exist, since its serial is read here.
void SceneObject::ForgetShape(const ShapeObject& shape)
{
    ForgetWheelGround(&shape, nullptr);
    const uint64_t serial = shape.Serial();
    // Erasing hands back the next entry, so the iterator only steps forward itself when nothing
    // was removed. The serial may stand on either side of the pair.
    for (auto it = m_TouchingTriggers.begin(); it != m_TouchingTriggers.end();)
        it = (it->first.first == serial || it->first.second == serial) ? m_TouchingTriggers.erase(it) : ++it;
    for (auto it = m_IgnoredShapePairs.begin(); it != m_IgnoredShapePairs.end();)
        it = (it->first == serial || it->second == serial) ? m_IgnoredShapePairs.erase(it) : ++it;
}

// The counterpart for a whole actor. Touches between actors are kept under actor serials and
// trigger touches under shape serials, so both the actor and its shapes have to be gone through.
void SceneObject::ForgetActor(const ActorObject& actor)
{
    ForgetWheelGround(nullptr, &actor);
    const uint64_t serial = actor.Serial();
    for (auto it = m_TouchingActors.begin(); it != m_TouchingActors.end();)
        it = (it->first.first == serial || it->first.second == serial) ? m_TouchingActors.erase(it) : ++it;
    for (const SlotPool<ShapeObject>::Pointer& shape : actor.Shapes())
        ForgetShape(*shape);
}

} // namespace PhysicsKit
