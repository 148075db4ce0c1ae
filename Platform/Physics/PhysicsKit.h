// Platform/Physics/PhysicsKit.h
// The physics kit: the SDK, scenes, actors, shapes, materials, contact and trigger reports and scene
// queries that the engine's physics area calls, implemented over Bullet. Nothing here names a Bullet
// type; the engine builds on this header alone.
//
// Sections: in this comment, units and frames - ownership - threading - refusals - approximations;
// below, by their `// ---` markers, value types - reports - Shape - Actor - Scene - SDK - character
// controllers - joints - wheels - cooking. Sources: KitScene.cpp (the SDK, scenes, materials, groups),
// KitActor.cpp, KitShape.cpp, KitStep.cpp (the step and its reports), KitQueries.cpp,
// KitController.cpp, KitJoint.cpp (with a file a kind, KitJointRevolute.cpp, KitJointDistance.cpp and
// KitJointD6.cpp, and KitJointProjection.cpp), KitWheel.cpp, KitCooking.cpp and KitSkeleton.cpp
// (continuous collision), over the private objects of KitObjects.h.
//
// Units: metres, kilograms, seconds, radians; forces in newtons, impulses in newton-seconds, torques
// in newton-metres. Rotations are unit quaternions (x, y, z, w); a pose is a position plus a rotation
// and never carries scale (shapes take scale through their sizes).
//
// Frames:
//   - An actor's global pose is its own frame (the engine's transform). A dynamic actor's centre of
//     mass is a second frame inside it: the mass-local pose (position and principal-axis rotation in
//     the actor frame). Velocities are those of the centre of mass, in world space; the mass-space
//     inertia is the diagonal inertia in the mass-local frame. Moving the centre of mass never moves
//     the actor: its global pose stays and the centre moves inside it.
//   - A shape's local pose is relative to its actor's frame; its global pose is the actor's pose times
//     the local pose.
//
// Ownership: the SDK owns its scenes; a scene owns its actors, their shapes and its materials. Every
// pointer handed out stays valid until its object is released (Scene::ReleaseActor, Actor::ReleaseShape,
// SDK::ReleaseScene) or its owner is. User data pointers are never dereferenced by the kit.
//
// Threading: everything runs on the calling thread (the engine's main thread); no call is
// synchronised. Scene::Simulate runs the whole step and calls the scene's reports before it returns.
// A report must not create or release actors, shapes or materials.
//
// Refusals: a non-finite pose, velocity, force, size or gravity, a mass of 0 or less, a negative
// damping and out-of-range groups are refused with one error log line and change nothing; the call
// answers false (or null) where it answers anything. Queries never log.
//
// Approximations of what Bullet does not offer:
//   - Friction: Bullet has one friction coefficient per contact. Each new contact point gets the
//     combination (the higher of the two combine modes wins: average < minimum < multiply < maximum)
//     of the two materials' static friction while the surfaces slide slower than 0.01 m/s at the point,
//     else of their dynamic friction. The no-friction material flag gives 0.
//   - Anisotropic friction: a material with the anisotropic flag uses friction2 along its direction of
//     anisotropy (in the shape's frame) and friction1 across it, blended by the squared cosine between
//     the sliding direction and that direction; at rest it uses static friction1.
//   - Cone friction (kActorConeFriction) is stored and read back; Bullet's friction stays two clamped
//     directions.
//   - Drag: Bullet's damping is off; before each step the kit applies v <- v * max(0, 1 - drag * dt) to
//     the linear and angular velocities, so drag up to any value is a plain velocity loss per second.
//   - Sleep: a dynamic body whose linear and angular speeds stay below its sleep velocities counts
//     down its wake counter (0.4 s after every wake-up or movement) and then sleeps with its island.
//   - Solver iterations: Bullet's count is per scene; each step uses the largest count among the awake
//     dynamic bodies.
//   - Continuous collision: while kContinuousCollision is on, a shape with a continuous-collision
//     skeleton (a closed convex triangle mesh in the shape's frame, CreateCCDSkeleton) gives its body a
//     swept sphere: the largest sphere about the body's centre of mass inside the skeleton (none when
//     the centre lies outside it); a shape without one but whose continuousScale is above 0 gives a
//     sphere of that fraction of its smallest half size. Bullet sweeps that sphere along any step that
//     moves the body further than its radius and stops it at what the sweep meets, so a fast body does
//     not pass through a thin wall. The body takes the smallest of its shapes' spheres. It acts against
//     static and moving shapes alike (kShapeContinuousAgainstDynamic is stored only).
//   - Triggers: a trigger shape is a volume of its own that follows its actor; it reports overlaps with
//     the solid shapes of other actors (never other triggers, never its own actor, never between two
//     static actors) and takes no part in mass or collision response.
//   - Touching: an actor pair touches while a contact point between their solid shapes lies within the
//     larger skin width of the two shapes, so a resting pair neither starts nor ends touching from one
//     step to the next. A pair whose actors all sleep (or are static) keeps touching silently: it
//     reports neither touching nor an end until one of them wakes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class Actor;
class Scene;
class Shape;

// --- Value types -------------------------------------------------------------------------------

struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

// Scene-wide tuning, set on the SDK and read by every scene at each step.
enum Parameter
{
    kSkinWidth = 1,                   // metres a contact may lie apart and still touch; default 0.025
    kSleepLinearVelocitySquared = 2,  // default sleep speed squared, (m/s)^2; default 0.15^2
    kSleepAngularVelocitySquared = 3, // (rad/s)^2; default 0.14^2
    kBounceThreshold = 4,             // minus the approach speed below which nothing bounces; default -2
    kMaxAngularVelocity = 7,          // default limit of a body's angular speed, rad/s; default 7
    kContinuousCollision = 8,         // above 0: continuous collision on; default 0
    kContinuousCollisionEpsilon = 73, // stored for the engine; default 0.01
};

enum ShapeType
{
    kShapeSphere = 1,
    kShapeBox = 2,
    kShapeCapsule = 3, // axis along the shape's local Y
    kShapeWheel = 4,   // a suspension ray and tyre (ShapeDescription::wheel; see "Wheels")
    kShapeConvex = 5,  // a cooked convex hull (ShapeDescription::convexMesh), kept by its owner
    kShapeMesh = 6,    // a cooked triangle mesh (ShapeDescription::triangleMesh): no volume, no mass
};

// Shape flags (bit set).
enum ShapeFlags : uint32_t
{
    kShapeTriggerOnEnter = 0x1,
    kShapeTriggerOnLeave = 0x2,
    kShapeTriggerOnStay = 0x4,
    kShapeTrigger = 0x7,            // any of the three makes the shape a trigger
    kShapeDisableRaycasting = 0x40, // rays pass through the shape; sweeps and overlaps still see it
    // A triangle mesh whose contacts with spheres ignore its inner edges (Bullet's internal-edge data),
    // so a sphere rolling over it does not bump at triangle seams. Acts while the mesh is its actor's
    // only solid shape.
    kShapeSmoothSphereCollisions = 0x100,
    kShapeContinuousAgainstDynamic = 0x2000,
};

// Actor flags (bit set).
enum ActorFlags : uint32_t
{
    kActorDisableCollision = 0x1, // no contacts and no trigger reports for this actor
    kActorConeFriction = 0x20,
};

// Body flags (bit set); the freeze bits are world axes.
enum BodyFlags : uint32_t
{
    kBodyDisableGravity = 0x1,
    kBodyFreezePositionX = 0x2,
    kBodyFreezePositionY = 0x4,
    kBodyFreezePositionZ = 0x8,
    kBodyFreezeRotationX = 0x10,
    kBodyFreezeRotationY = 0x20,
    kBodyFreezeRotationZ = 0x40,
    kBodyKinematic = 0x80,
    kBodyFreezeMask = 0x7E,
};

// How AddForce and its relatives apply their vector. Force and acceleration act over the next step;
// impulse and velocity change act at once (the velocity reads back changed). Smooth impulse and smooth
// velocity change spread the same change over the next step.
enum ForceMode : int
{
    kForceModeForce = 0,                // N: dv = F / m * dt
    kForceModeImpulse = 1,              // N s: dv = J / m
    kForceModeVelocityChange = 2,       // m/s: dv = v, whatever the mass
    kForceModeSmoothImpulse = 3,        // N s over the next step
    kForceModeSmoothVelocityChange = 4, // m/s over the next step
    kForceModeAcceleration = 5,         // m/s^2: dv = a * dt, whatever the mass
};

enum CombineMode : int
{
    kCombineAverage = 0,
    kCombineMinimum = 1,
    kCombineMultiply = 2,
    kCombineMaximum = 3,
};

enum MaterialFlags : uint32_t
{
    kMaterialAnisotropic = 0x1,
    kMaterialNoFriction = 0x10,
};

// Contact report events (bit set).
enum ContactEvents : uint32_t
{
    kContactStarted = 0x2,
    kContactEnded = 0x4,
    kContactTouching = 0x8, // every step the pair touches while one of the two is awake, the first included
    kContactAll = 0xE,
};

enum TriggerStatus
{
    kTriggerEntered = 1,
    kTriggerLeft = 2,
    kTriggerStaying = 4,
};

// Sweep flags (bit set).
enum SweepFlags : uint32_t
{
    kSweepStatic = 0x1,  // shapes of static actors
    kSweepDynamic = 0x2, // shapes of dynamic actors (kinematic ones included)
    kSweepAllHits = 0x8, // every hit instead of the closest
};

constexpr uint16_t kInvalidMaterial = 0xFFFF;
constexpr int kGroupCount = 32; // shape groups (layers) and actor groups are 0..31
constexpr size_t kMaxSweepHits = 128;

struct MaterialDescription
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f; // 0..1 expected; larger values are passed on as they are
    float dynamicFriction2 = 0.0f;
    float staticFriction2 = 0.0f;
    Vector3f anisotropyDirection = Vector3f(1.0f, 0.0f, 0.0f); // shape frame, unit length
    uint32_t flags = 0;                                        // MaterialFlags
    int frictionCombine = kCombineAverage;
    int restitutionCombine = kCombineAverage;
};

// A tyre's force against its slip velocity (m/s): rising from 0 to the extremum, falling to the
// asymptote, flat beyond it; the force in newtons is the curve's value times the stiffness factor.
struct TireFunction
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
};

// A wheel shape's settings (its radius is ShapeDescription::radius).
struct WheelDescription
{
    float suspensionTravel = 1.0f; // metres the wheel may hang below the shape's origin
    float spring = 0.0f;           // N per metre of compression
    float damper = 0.0f;           // N s per metre
    float targetValue = 0.0f;      // 0..1 of the travel where the spring is at rest (0: fully out)
    TireFunction longitudinal, lateral;
    float inverseWheelMass = 1.0f; // 1 / kg
    float motorTorque = 0.0f;      // N m
    float brakeTorque = 0.0f;      // N m, at least 0
    float steerAngle = 0.0f;       // radians about the shape's Y
};

struct ShapeDescription
{
    ShapeType type = kShapeBox;
    Vector3f halfExtents = Vector3f(0.5f, 0.5f, 0.5f); // box
    float radius = 0.5f;                               // sphere and capsule
    const class ConvexMesh* convexMesh = nullptr;      // convex: outlives the shape
    const class TriangleMesh* triangleMesh = nullptr;  // mesh: outlives the shape
    float height = 1.0f;                               // capsule: distance between the cap centres
    Pose localPose;
    uint32_t flags = 0;      // ShapeFlags
    uint16_t group = 0;      // 0..31, the engine's layer
    uint16_t material = 0;   // scene material index
    float skinWidth = -1.0f; // metres; below 0: the SDK's kSkinWidth
    float continuousScale = 0.0f;
    const class CCDSkeleton* ccdSkeleton = nullptr; // outlives the shape
    void* userData = nullptr;
    WheelDescription wheel; // wheel
};

// The state of a dynamic actor. Actor::SaveBody fills one from a live actor, so an actor can be made
// again (in another scene) with the same body.
struct BodyDescription
{
    Pose massLocalPose;
    Vector3f massSpaceInertia = Vector3f(0.0f, 0.0f, 0.0f); // all 0: computed from the shapes
    float mass = 0.0f;                                      // 0: computed from the shapes and density
    Vector3f linearVelocity;
    Vector3f angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f;   // below 0: the SDK's kMaxAngularVelocity
    float sleepLinearVelocity = -1.0f;  // below 0: the square root of the SDK's value
    float sleepAngularVelocity = -1.0f; // likewise
    int solverIterationCount = 4;
    uint32_t flags = 0; // BodyFlags
};

struct ActorDescription
{
    Pose globalPose;
    const BodyDescription* body = nullptr; // null: a static actor
    std::vector<ShapeDescription> shapes;
    float density = 0.0f; // used when the body's mass is 0
    uint32_t flags = 0;   // ActorFlags
    uint16_t group = 0;   // 0..31, selects the contact report flags (Scene::SetActorGroupPairFlags)
    void* userData = nullptr;
};

// One hit of a ray or sweep. Only a triangle-mesh shape has triangles: its hits name the triangle
// (its index in the cooked mesh) and the point's barycentric weights (u on the second corner, v on the
// third, of the triangle as the cooker was given it: a flipped cook's exchanged corners keep their
// weights); other shapes give -1 and (0, 0).
struct QueryHit
{
    Vector3f point;
    Vector3f normal;    // world surface normal at the hit, facing the query
    float distance = 0; // along the ray or motion from its start
    float fraction = 0; // distance / the requested length
    Shape* shape = nullptr;
    int faceIndex = -1;
    float u = 0.0f, v = 0.0f;
};

struct Sphere
{
    Vector3f centre;
    float radius = 0.0f;
};

// The segment point0-point1 grown by the radius.
struct Capsule
{
    Vector3f point0;
    Vector3f point1;
    float radius = 0.0f;
};

// --- Reports -----------------------------------------------------------------------------------

struct ContactPoint
{
    Shape* shapes[2] = {nullptr, nullptr}; // the first belongs to the pair's first actor
    Vector3f position;                     // world
    Vector3f normal;                       // world, pointing from the second actor towards the first
    float separation = 0.0f;               // negative when the shapes overlap
};

// One touching pair of actors in one step. The first actor is the one created first in the scene.
struct ContactPair
{
    Actor* actors[2] = {nullptr, nullptr};
    Vector3f normalForceSum;          // N, the force the second actor's contacts put on the first
    Vector3f frictionForceSum;        // N, likewise along the surfaces
    std::vector<ContactPoint> points; // every point within the skin width; none for kContactEnded alone
};

class ContactReport
{
public:
    virtual ~ContactReport() = default;
    // events: the ContactEvents that happened and that the two actors' groups ask for.
    virtual void OnContact(const ContactPair& pair, uint32_t events) = 0;
};

class TriggerReport
{
public:
    virtual ~TriggerReport() = default;
    // Only the statuses the trigger shape's flags ask for are reported.
    virtual void OnTrigger(Shape& triggerShape, Shape& otherShape, TriggerStatus status) = 0;
};

// --- Shape -------------------------------------------------------------------------------------

// A sphere, box or capsule on an actor. Sizes change live, without making the shape again (its
// touching pairs carry on); a box's collision margin stays at most a fifth of its smallest half size,
// so thin boxes stay boxes.
class Shape
{
public:
    virtual ShapeType GetType() const = 0;
    virtual Actor& GetActor() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* userData) = 0;

    virtual uint16_t GetGroup() const = 0;
    virtual bool SetGroup(uint16_t group) = 0; // 0..31
    virtual uint32_t GetFlags() const = 0;
    // Raises or clears the given bits. Turning a solid shape into a trigger (or back) takes it out of
    // (or into) the actor's mass and collision; the mass is not recomputed (Actor::UpdateMassFromShapes).
    virtual void SetFlag(uint32_t flags, bool value) = 0;

    virtual uint16_t GetMaterial() const = 0;
    virtual void SetMaterial(uint16_t index) = 0; // an unknown index acts as material 0

    virtual Pose GetLocalPose() const = 0;
    virtual bool SetLocalPose(const Pose& pose) = 0;
    virtual Pose GetGlobalPose() const = 0;
    virtual bool SetGlobalPose(const Pose& pose) = 0; // moves the shape within its actor

    virtual Vector3f GetHalfExtents() const = 0;                  // box
    virtual bool SetHalfExtents(const Vector3f& halfExtents) = 0; // each at least 0
    virtual float GetRadius() const = 0;                          // sphere, capsule
    virtual bool SetRadius(float radius) = 0;                     // above 0
    virtual float GetHeight() const = 0;                          // capsule
    virtual bool SetHeight(float height) = 0;                     // at least 0
    virtual float GetSkinWidth() const = 0;                       // the width in force

    // World-space box around the shape.
    virtual void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const = 0;
    // This shape alone, whatever its group or flags. The direction need not be unit length; a
    // distance of infinity (or any huge value) is clamped to the shape's reach.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                         QueryHit& hit) const = 0;

    // The wheel of a wheel shape; null for every other type.
    virtual class Wheel* GetWheel() = 0;
    virtual const class CCDSkeleton* GetCCDSkeleton() const = 0; // null: none

protected:
    virtual ~Shape() = default;
};

// --- Actor -------------------------------------------------------------------------------------

// A static actor (fixed in the world) or a dynamic one with a body. The body operations answer
// defaults and change nothing on a static actor.
class Actor
{
public:
    virtual Scene& GetScene() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* userData) = 0;
    virtual bool IsDynamic() const = 0;

    virtual uint16_t GetGroup() const = 0;
    virtual bool SetGroup(uint16_t group) = 0; // 0..31
    virtual bool ReadFlag(uint32_t flag) const = 0;
    virtual void RaiseFlag(uint32_t flag) = 0;
    virtual void ClearFlag(uint32_t flag) = 0;

    // Shapes, in the order they were created.
    virtual size_t GetShapeCount() const = 0;
    virtual Shape* GetShape(size_t index) const = 0;
    virtual Shape* CreateShape(const ShapeDescription& description) = 0; // null when refused
    virtual void ReleaseShape(Shape& shape) = 0;

    // Pose of the actor frame. SetGlobalPose teleports: a kinematic body arrives with no velocity, a
    // dynamic one keeps its velocities. The Move forms give a kinematic body the target it reaches at
    // the end of the next step, with the velocity that takes it there (so it pushes what is in the way);
    // on other actors they teleport.
    virtual Pose GetGlobalPose() const = 0;
    virtual bool SetGlobalPose(const Pose& pose) = 0;
    virtual bool SetGlobalPosition(const Vector3f& position) = 0;
    virtual bool SetGlobalRotation(const Quaternionf& rotation) = 0;
    virtual bool MoveGlobalPose(const Pose& pose) = 0;
    virtual bool MoveGlobalPosition(const Vector3f& position) = 0;
    virtual bool MoveGlobalRotation(const Quaternionf& rotation) = 0;

    // Body flags and mass properties.
    virtual bool ReadBodyFlag(uint32_t flag) const = 0;
    virtual void RaiseBodyFlag(uint32_t flags) = 0;
    virtual void ClearBodyFlag(uint32_t flags) = 0;
    virtual float GetMass() const = 0;
    virtual bool SetMass(float mass) = 0; // keeps the inertia and the centre of mass
    virtual Vector3f GetMassSpaceInertia() const = 0;
    virtual bool SetMassSpaceInertia(const Vector3f& inertia) = 0; // each at least 0
    virtual Pose GetMassLocalPose() const = 0;
    virtual bool SetMassLocalPosition(const Vector3f& position) = 0;
    virtual bool SetMassLocalRotation(const Quaternionf& rotation) = 0;
    virtual Vector3f GetMassGlobalPosition() const = 0;
    // Mass, centre of mass and inertia from the solid shapes (triggers do not count): with totalMass
    // above 0 that mass is spread over the shapes by volume, else density (above 0) times volume.
    // False, with nothing changed, when there is no solid shape or neither value is above 0.
    virtual bool UpdateMassFromShapes(float density, float totalMass) = 0;

    // Velocities of the centre of mass, world space.
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual bool SetLinearVelocity(const Vector3f& velocity) = 0; // a non-zero velocity wakes the body
    virtual Vector3f GetAngularVelocity() const = 0;
    virtual bool SetAngularVelocity(const Vector3f& velocity) = 0;
    virtual Vector3f GetPointVelocity(const Vector3f& worldPoint) const = 0;
    virtual Vector3f GetLocalPointVelocity(const Vector3f& localPoint) const = 0; // actor frame
    virtual float GetLinearDamping() const = 0;
    virtual bool SetLinearDamping(float damping) = 0; // at least 0, per second
    virtual float GetAngularDamping() const = 0;
    virtual bool SetAngularDamping(float damping) = 0;
    virtual float GetMaxAngularVelocity() const = 0; // the limit in force
    virtual bool SetMaxAngularVelocity(float velocity) = 0;
    virtual float GetSleepLinearVelocity() const = 0;        // the threshold in force
    virtual bool SetSleepLinearVelocity(float velocity) = 0; // below 0: the SDK's again
    virtual float GetSleepAngularVelocity() const = 0;
    virtual bool SetSleepAngularVelocity(float velocity) = 0;
    virtual int GetSolverIterationCount() const = 0;
    virtual bool SetSolverIterationCount(int count) = 0; // 1..255

    virtual bool IsSleeping() const = 0;
    virtual void WakeUp(float wakeCounter) = 0; // seconds before it may sleep again
    virtual void PutToSleep() = 0;              // also stops it

    // Forces (ForceMode). World vectors, or in the actor frame for the Local forms; a position is a
    // world point. Kinematic bodies and static actors ignore them (false, no log line); non-finite
    // vectors are refused. wakeUp false drops the push on a sleeping body.
    virtual bool AddForce(const Vector3f& force, ForceMode mode, bool wakeUp = true) = 0;
    virtual bool AddLocalForce(const Vector3f& force, ForceMode mode, bool wakeUp = true) = 0;
    virtual bool AddTorque(const Vector3f& torque, ForceMode mode, bool wakeUp = true) = 0;
    virtual bool AddLocalTorque(const Vector3f& torque, ForceMode mode, bool wakeUp = true) = 0;
    virtual bool AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode,
                                    bool wakeUp = true) = 0;

    // Sweeps every solid shape of the actor along motion through the scene, never hitting this actor.
    // Fills at most maxHits hits (the closest only without kSweepAllHits) and answers their count.
    virtual size_t LinearSweep(const Vector3f& motion, uint32_t sweepFlags, uint32_t groupMask,
                               QueryHit* hits, size_t maxHits) const = 0;

    // The live body state; false for a static actor.
    virtual bool SaveBody(BodyDescription& body) const = 0;

protected:
    virtual ~Actor() = default;
};

// --- Scene -------------------------------------------------------------------------------------

class Scene
{
public:
    virtual Vector3f GetGravity() const = 0;
    // Sets gravity and wakes every sleeping body that feels gravity, so the change reaches it.
    virtual bool SetGravity(const Vector3f& gravity) = 0;

    // Advances the scene by dt seconds (steps longer than 1 s are split into at most 8 equal steps),
    // then calls the trigger report and the contact report with the step's events, in the order of
    // the pairs' creation. dt 0 only refreshes bounds and pairs: nothing moves, nothing is reported.
    virtual bool Simulate(float dt) = 0;
    // How many dynamic actors were awake when the last Simulate ended, or -1 when it is not known (the
    // last Simulate did not step, or the scene has joints). Valid until anything else is done to the
    // scene: a caller that writes poses back may skip the walk when none is awake.
    virtual int GetAwakeBodyCountAfterSimulate() const { return -1; }

    // Materials. Index 0 always exists (the default material); CreateMaterial hands out 1, 2, ..., and
    // a released index again once it is free. Releasing sets the shapes that name the index to
    // material 0, so a later material with the same index never reaches them.
    virtual uint16_t
    CreateMaterial(const MaterialDescription& description) = 0; // kInvalidMaterial if refused
    virtual bool ReleaseMaterial(uint16_t index) = 0;
    virtual bool SetMaterial(uint16_t index, const MaterialDescription& description) = 0;
    virtual bool GetMaterial(uint16_t index, MaterialDescription& description) const = 0;

    // Which ContactEvents a pair of actor groups reports; 0 for every pair at creation.
    virtual void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const = 0;
    // Whether shapes of two groups collide (and trigger); every pair collides at creation.
    virtual void SetGroupCollision(uint16_t group0, uint16_t group1, bool collide) = 0;
    virtual bool GetGroupCollision(uint16_t group0, uint16_t group1) const = 0;
    // Ignoring a pair of shapes lasts until either is released.
    virtual void SetShapePairIgnored(Shape& shape0, Shape& shape1, bool ignore) = 0;
    virtual bool IsShapePairIgnored(const Shape& shape0, const Shape& shape1) const = 0;

    virtual Actor* CreateActor(const ActorDescription& description) = 0; // null when refused
    virtual void ReleaseActor(Actor& actor) = 0;
    virtual size_t GetActorCount() const = 0;
    virtual size_t GetStaticShapeCount() const = 0;

    // The reports are not owned; null stops reporting.
    virtual void SetContactReport(ContactReport* report) = 0;
    virtual ContactReport* GetContactReport() const = 0;
    virtual void SetTriggerReport(TriggerReport* report) = 0;
    virtual TriggerReport* GetTriggerReport() const = 0;

    // Queries over every shape whose group bit is set in groupMask. Directions need not be unit
    // length (a zero direction misses); any distance, infinity included, is clamped to the scene's
    // extent before it reaches Bullet. Rays skip kShapeDisableRaycasting shapes; sweeps and overlap
    // tests see every shape, triggers included. Hits come in Bullet's order, not sorted.
    virtual bool RaycastClosest(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                uint32_t groupMask, QueryHit& hit) const = 0;
    virtual bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                            uint32_t groupMask) const = 0;
    // Replaces the contents of hits.
    virtual void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                            uint32_t groupMask, std::vector<QueryHit>& hits) const = 0;
    // Sweeps the capsule (a sphere when the two points meet) along motion; as Actor::LinearSweep.
    virtual size_t SweepCapsule(const Capsule& capsule, const Vector3f& motion, uint32_t sweepFlags,
                                uint32_t groupMask, QueryHit* hits, size_t maxHits) const = 0;
    virtual bool CheckSphere(const Sphere& sphere, uint32_t groupMask) const = 0;
    virtual bool CheckCapsule(const Capsule& capsule, uint32_t groupMask) const = 0;
    // Replaces the contents of shapes with every shape that overlaps the sphere, each once.
    virtual void OverlapSphere(const Sphere& sphere, uint32_t groupMask,
                               std::vector<Shape*>& shapes) const = 0;

protected:
    virtual ~Scene() = default;
};

// --- SDK ---------------------------------------------------------------------------------------

class SDK
{
public:
    virtual ~SDK() = default; // releases the scenes still alive

    // A scene with zero gravity, material 0 with the default description and no reports.
    virtual Scene* CreateScene() = 0;
    virtual void ReleaseScene(Scene& scene) = 0;

    virtual bool SetParameter(Parameter parameter, float value) = 0; // unknown or non-finite: refused
    virtual float GetParameter(Parameter parameter) const = 0;       // unknown: 0
};

// The kit's entry point; the engine makes one for the process.
std::unique_ptr<SDK> CreateSDK();

// --- Character controllers ---------------------------------------------------------------------

// An upright capsule moved by explicit displacements (move and slide), which Bullet does not offer.
// Its body is a kinematic actor of the scene with one capsule shape (no user data on the actor), so
// rays, bodies and triggers see it; the actor only ever teleports, so the capsule never pushes.
//
// A move sweeps the capsule grown by the skin width (so the capsule itself stays that far from
// what it touches) through the scene's solid shapes of the groups asked for, never through triggers,
// its own actor or actors with kActorDisableCollision. It runs three passes:
//   1. up: the motion's upward part plus the step offset (only when the motion has a horizontal part);
//   2. side: the horizontal part, sliding along what it meets, up to 8 times; a surface steeper than
//      the slope limit acts as a vertical wall (no climbing it);
//   3. down: the motion's downward part plus the step rise actually gained. Landing on a walkable
//      surface ends the pass; a steeper one is slid down. When the step rise landed the capsule on a
//      steeper surface, the whole move is made again without the step offset.
// Walkability compares the surface normal's up component with the slope limit's cosine; in the down
// pass the surface normal is the face under the contact (so a step's edge counts as its top face).
// Flags of the move: kControllerSides for steep surfaces met sideways or slid down, kControllerAbove
// for a ceiling met by an upward motion, kControllerBelow for walkable ground under the down pass.
// Every shape met is reported once per pass, in the order met, before Move returns.
enum ControllerFlags : uint32_t
{
    kControllerSides = 0x1,
    kControllerAbove = 0x2,
    kControllerBelow = 0x4,
};

class Controller;

struct ControllerHit
{
    Controller* controller = nullptr;
    Shape* shape = nullptr;
    Vector3f point;      // world, on the shape
    Vector3f normal;     // world, the contact normal facing the capsule
    Vector3f direction;  // unit direction of the pass's motion when it met the shape
    float length = 0.0f; // length of that motion
};

class ControllerHitReport
{
public:
    virtual ~ControllerHitReport() = default;
    // Called inside Controller::Move; must not move, create or release controllers or actors.
    virtual void OnShapeHit(const ControllerHit& hit) = 0;
};

struct ControllerDescription
{
    Vector3f position;         // capsule centre, world
    float radius = 0.5f;       // above 0
    float height = 1.0f;       // between the cap centres, above 0
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope, 0..1 (0: every slope)
    float skinWidth = 0.1f;    // at least 0
    float stepOffset = 0.5f;   // at least 0
    uint16_t group = 0;        // the capsule shape's group
    ControllerHitReport* report = nullptr;
    void* userData = nullptr;
};

class Controller
{
public:
    // Moves by motion (world); no move (and 0) when the motion is shorter than minDistance or not
    // finite (refused with a log line). groupMask selects the shape groups the capsule meets.
    virtual uint32_t Move(const Vector3f& motion, uint32_t groupMask, float minDistance) = 0;
    virtual Vector3f GetPosition() const = 0;         // centre where the last move or placement ended
    virtual Vector3f GetFilteredPosition() const = 0; // centre to show: the same (no smoothing)
    virtual bool SetPosition(const Vector3f& position) = 0;
    virtual Actor& GetActor() const = 0;
    virtual bool SetStepOffset(float offset) = 0; // at least 0
    virtual bool SetRadius(float radius) = 0;     // above 0
    virtual bool SetHeight(float height) = 0;     // above 0
    // Off: other bodies and triggers pass through the capsule (its own moves still collide).
    virtual void SetCollision(bool enabled) = 0;
    virtual void* GetUserData() const = 0;

protected:
    virtual ~Controller() = default;
};

// Owns controllers; each must be released (or the manager destroyed) before its scene is.
class ControllerManager
{
public:
    virtual ~ControllerManager() = default; // releases the controllers still alive
    // Null, with a log line, for a negative skin width or step offset or unusable sizes or position.
    virtual Controller* CreateController(Scene& scene, const ControllerDescription& description) = 0;
    virtual void ReleaseController(Controller& controller) = 0;
    virtual size_t GetControllerCount() const = 0;
    // Once per frame; positions are not smoothed, so nothing changes.
    virtual void UpdateControllers() = 0;
};

std::unique_ptr<ControllerManager> CreateControllerManager();

// --- Joints ------------------------------------------------------------------------------------

// A joint ties actor 0 to actor 1 (null: the world). Each side has a frame: an anchor, a primary
// axis and a normal perpendicular to it, in its actor's frame (in world space for a null actor).
// The kit maps the frames onto the bodies' centres of mass at every step, so a centre of mass that
// moves keeps the joint where it was. Jointed actors do not collide with each other.
//
// Kinds: a revolute joint turns about the axis (limits, a motor, a spring on the angle); a fixed
// joint locks all six motions; a distance joint keeps the distance between the two anchors within a
// band (hard limits), with a spring and damper pulling it back while it is outside. A D6 joint frees or
// limits each motion (see D6Motion for what is made so far). Breaking: a joint whose
// constraint needs more than its largest force (or torque) over a step breaks; the scene's break report then
// gets the impulse (the limit times the step) and the joint is broken for good (the report may ask the kit to
// release it). Releasing one of its actors unbinds a joint: it stays valid and does nothing until
// LoadFromDescription binds it again. The angle is the turn of actor 0 about the axis relative to actor 1,
// from the frames at binding: positive by the right hand about actor 0's axis.
enum JointType : int // fixed, so that engine headers can declare it
{
    kJointRevolute = 1,
    kJointDistance = 6,
    kJointFixed = 9,
    kJointD6 = 10,
};

// A D6 joint's motion along or about one of its axes. The frame's axis is the twist axis (and linear
// x), its normal the swing-1 axis (linear y) and their cross product the swing-2 axis (linear z).
// With all three linear motions locked (a ball and socket): the twist between the low and high limits
// (asymmetric, within -pi..pi), the swing within the ellipse of the two swing limits (each up to just
// below pi; a free swing is taken as that much). With a linear motion limited or free (Bullet's 6-DOF
// constraint): a limited linear motion keeps within the linear limit either way along its axis (two
// or three limited axes make a box of that half size, not a sphere); the swings are limited about
// each axis on its own (a box of angles, not an ellipse; each within just below pi/2 about swing 1).
// A D6 limit with a spring above 0 is soft: the motion may pass it, and past it a spring (N per metre,
// or N m per radian) and damper pull it back with an implicit impulse each step, at no force limit;
// the twist's low and high limits are soft or hard each on its own, the swings are measured about
// each swing axis on its own (a ball and socket with one swing soft and the other hard takes the 6-DOF
// form). A hard limit with a restitution above 0 sends back that fraction of the speed it met the limit
// with, after the step that stopped it (hardness is kept but not used).
// Projection (projectionMode, any kind but the distance joint): after each step, a joint whose
// anchors are further apart than projectionDistance (past what its linear motions allow) has actor 0
// moved back onto the allowed position; with kProjectionAnchorAndTurn also a turn more than
// projectionAngle past what its angular motions allow is turned back, about the anchor. Actor 1 is moved
// instead when actor 0 is not simulated. The moved body keeps no speed along the correction away from
// the joint. Other mode values project nothing.
// Drives (either kind): each pulls actor 0's frame towards its target in actor 1's frame with
// spring * (target - position) when its type has kDrivePosition, plus damping * (target velocity -
// velocity) where the target velocity counts when it has kDriveVelocity (else it is zero: a position
// drive's damper stills the motion), at most its force limit, as a force and torque on the two
// bodies each step; linear drives per axis, then the slerp drive on the whole rotation when
// kD6SlerpDrive is set, else the twist drive about the axis and the swing drive about the other two.
enum D6Motion : uint8_t
{
    kD6Locked = 0,
    kD6Limited = 1,
    kD6Free = 2,
};

enum JointState
{
    kJointUnbound = 0,
    kJointSimulating = 1,
    kJointBroken = 2,
};

enum DistanceFlags : uint32_t
{
    kDistanceMaxEnabled = 0x1,
    kDistanceMinEnabled = 0x2,
    kDistanceSpringEnabled = 0x4,
};

enum RevoluteFlags : uint32_t
{
    kRevoluteLimit = 0x1,
    kRevoluteMotor = 0x2,
    kRevoluteSpring = 0x4,
};

struct JointFrame
{
    Vector3f anchor;
    Vector3f axis = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f normal = Vector3f(1.0f, 0.0f, 0.0f);
};

struct JointLimit
{
    float value = 0.0f; // radians
    float restitution = 0.0f;
    float hardness = 1.0f;
    float spring = 0.0f;  // D6: above 0 the limit is soft
    float damping = 0.0f; // D6: the soft limit's damper
};

enum JointProjectionMode : uint32_t
{
    kProjectionNone = 0,
    kProjectionAnchorAndTurn = 1, // linear and angular
    kProjectionAnchorOnly = 2,
};

enum DriveType : uint32_t
{
    kDrivePosition = 0x1,
    kDriveVelocity = 0x2,
};

struct JointDrive
{
    uint32_t driveType = 0; // DriveType bits; 0: off
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.4028235e38f;
};

enum D6Flags : uint32_t
{
    kD6SlerpDrive = 0x1,
};

struct JointDescription
{
    JointType type = kJointFixed;
    Actor* actors[2] = {nullptr, nullptr}; // actor 0 must be dynamic
    JointFrame frames[2];
    float maxForce = 3.4028235e38f;  // N
    float maxTorque = 3.4028235e38f; // N m
    void* userData = nullptr;
    uint32_t projectionMode = kProjectionNone; // JointProjectionMode
    float projectionDistance = 0.1f;           // metres, at least 0
    float projectionAngle = 0.0872f;           // radians, at least 0
    // Revolute.
    uint32_t revoluteFlags = 0;
    JointLimit low, high;
    float motorVelocity = 3.4028235e38f; // rad/s
    float motorForce = 0.0f;             // the largest torque, N m
    bool motorFreeSpin = false;          // the motor drives but never brakes
    float spring = 0.0f;                 // N m per radian
    float damper = 0.0f;                 // N m s per radian
    float springTarget = 0.0f;           // radians
    // Distance (the spring and damper above act along the line between the anchors).
    uint32_t distanceFlags = 0;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    // D6 (the twist limits are `low` and `high` above).
    D6Motion linearMotion[3] = {kD6Locked, kD6Locked, kD6Locked};
    D6Motion twistMotion = kD6Free, swing1Motion = kD6Free, swing2Motion = kD6Free;
    JointLimit swing1, swing2; // radians, 0..pi
    JointLimit linearLimit;    // metres (its value), for the limited linear motions
    uint32_t d6Flags = 0;      // D6Flags
    JointDrive linearDrives[3], twistDrive, swingDrive, slerpDrive;
    Vector3f drivePosition;       // actor 0's anchor in actor 1's frame (x along the axis)
    Quaternionf driveOrientation; // actor 0's frame relative to actor 1's
    Vector3f driveLinearVelocity; // in actor 1's frame
    Vector3f driveAngularVelocity;
};

class Joint
{
public:
    virtual JointType GetType() const = 0;
    virtual JointState GetState() const = 0;
    virtual void* GetUserData() const = 0;
    // The joint's current description (its frames, actors and settings).
    virtual void SaveToDescription(JointDescription& description) const = 0;
    // Applies a description and wakes its actors; an unbound joint binds again. False (logged) when it
    // is refused: the joint keeps what it had.
    virtual bool LoadFromDescription(const JointDescription& description) = 0;
    virtual void SetBreakable(float maxForce, float maxTorque) = 0;
    // Revolute: radians and radians per second; 0 for other kinds or an unbound joint.
    virtual float GetAngle() const = 0;
    virtual float GetVelocity() const = 0;

protected:
    virtual ~Joint() = default;
};

class JointBreakReport
{
public:
    virtual ~JointBreakReport() = default;
    // Called after the step that broke the joint; true asks the kit to release it at once.
    virtual bool OnJointBreak(float impulse, Joint& joint) = 0;
};

// Joints of a scene (a scene releases its joints with it).
Joint* CreateJoint(Scene& scene, const JointDescription& description); // null (logged) when refused
void ReleaseJoint(Scene& scene, Joint& joint);
size_t GetJointCount(const Scene& scene);
void SetJointBreakReport(Scene& scene, JointBreakReport* report);

// --- Wheels ------------------------------------------------------------------------------------
//
// A wheel shape is no volume: it adds no mass, takes no part in contacts, triggers or queries, and
// acts only on its dynamic actor. Before every step it casts a ray from its origin down its Y axis
// over the radius plus the suspension travel, through solid shapes of other actors whose groups
// collide with its own (never triggers, kShapeDisableRaycasting shapes or its own actor's shapes,
// which it never casts against). On a hit:
//   - suspension: compression c = travel + radius - hit distance (at most the travel); the force
//     spring * (c - targetValue * travel) + damper * compression speed, never pulling, pushes the
//     actor up the wheel's Y at the contact point (and the ground the other way when it is dynamic);
//   - directions: the axle is the shape's X turned by the steer angle about its Y; forward is
//     axle x ground normal, sideways is normal x forward;
//   - slips: forward slip = axle speed * radius - ground speed along forward, sideways slip = ground
//     speed along sideways (velocities relative to the ground's point);
//   - tyres: each tire function gives the force for its slip's size, against the slip, but never
//     more than cancels the slip within the step (for the actor's share at that wheel among its
//     grounded wheels, and the wheel's inertia mass * radius^2 / 2 forward);
//   - the axle speed gains motor torque / inertia and loses the forward tyre force * radius /
//     inertia per second; the brake torque slows it towards 0 and never reverses it.
// In the air the axle speed follows motor and brake alone. A sleeping or kinematic actor's wheels
// keep their contact and apply nothing.
struct WheelContact
{
    Shape* otherShape = nullptr; // null: no contact
    Vector3f point;
    Vector3f normal;
    Vector3f longitudinalDirection;
    Vector3f lateralDirection;
    float contactForce = 0.0f; // N, the suspension's
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
};

class Wheel
{
public:
    // Setters refuse (one log line, false, nothing changed) the values a description may not hold.
    virtual bool SetSuspensionTravel(float travel) = 0;
    virtual bool SetSuspension(float spring, float damper, float targetValue) = 0;
    virtual bool SetLongitudinalTireFunction(const TireFunction& function) = 0;
    virtual bool SetLateralTireFunction(const TireFunction& function) = 0;
    virtual bool SetInverseWheelMass(float inverseMass) = 0;
    virtual bool SetMotorTorque(float torque) = 0;
    virtual bool SetBrakeTorque(float torque) = 0;
    virtual bool SetSteerAngle(float radians) = 0;
    virtual WheelDescription GetDescription() const = 0;
    virtual float GetAxleSpeed() const = 0; // rad/s
    // The contact of the last step; otherShape null in the air.
    virtual WheelContact GetContact() const = 0;

protected:
    virtual ~Wheel() = default;
};

// Why a wheel description cannot be used, or null when it can (the check CreateShape makes).
const char* CheckWheelDescription(const WheelDescription& description);

// --- Cooking -----------------------------------------------------------------------------------
//
// Meshes reach the kit cooked: a cooker turns triangles into our own byte format through a Stream, and
// loading turns the bytes into a kit mesh (a triangle mesh with its bounding-volume tree built, or a
// convex hull). Cooking touches no world state and may run on any thread; loading and releasing run
// on the main thread. A cook refuses (one log line, false) no points, fewer than one triangle, an
// index past the points or a non-finite point; a single triangle is cooked as two, the same twice.
// Loading refuses bytes that are not a whole cook of the right kind (null, one log line).

// The byte channel of cooking (the engine's memory stream). Reads past what was written give zeros
// and false.
class Stream
{
public:
    virtual ~Stream() = default;
    virtual bool ReadBuffer(void* destination, uint32_t length) = 0;
    virtual void StoreBuffer(const void* source, uint32_t length) = 0;
};

struct CookingMesh
{
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
    const Vector3f* points = nullptr;    // pointCount points
    const uint32_t* triangles = nullptr; // triangleCount x 3 indices
    bool flipNormals = false;            // turn every triangle (or the hull) inside out
};

bool CookTriangleMesh(const CookingMesh& mesh, Stream& stream);
// The convex hull of the points (the triangles are checked but not used).
bool CookConvexMesh(const CookingMesh& mesh, Stream& stream);

class TriangleMesh
{
public:
    virtual uint32_t GetPointCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual const Vector3f* GetPoints() const = 0;
    virtual const uint32_t* GetTriangles() const = 0; // three indices per triangle

protected:
    virtual ~TriangleMesh() = default;
};

class ConvexMesh
{
public:
    virtual uint32_t GetPointCount() const = 0; // the hull's vertices
    virtual const Vector3f* GetPoints() const = 0;
    virtual bool IsFlipped() const = 0;

protected:
    virtual ~ConvexMesh() = default;
};

TriangleMesh* CreateTriangleMesh(Stream& stream); // reads from the stream's read position
ConvexMesh* CreateConvexMesh(Stream& stream);
void ReleaseTriangleMesh(TriangleMesh& mesh);
void ReleaseConvexMesh(ConvexMesh& mesh);
size_t GetLiveMeshCount(); // kit meshes made and not yet released (tests)

// A continuous-collision skeleton: a closed triangle mesh in a shape's frame (see "Continuous
// collision" above). Made from points and three indices a triangle; refused (null, logged) without a
// triangle, with a point that is not finite or an index past the points. Released by the caller after
// the shapes that use it.
class CCDSkeleton
{
public:
    virtual uint32_t GetPointCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;

protected:
    virtual ~CCDSkeleton() = default;
};

CCDSkeleton* CreateCCDSkeleton(const Vector3f* points, uint32_t pointCount, const uint32_t* triangles,
                               uint32_t triangleCount);
void ReleaseCCDSkeleton(const CCDSkeleton& skeleton);

} // namespace PhysicsKit
