// Platform/Physics/KitObjects.h
// The kit's objects over Bullet, shared by the kit's sources only (the public contract is
// PhysicsKit.h).
//
// Layout in Bullet: every actor is one btRigidBody (mass 0 for a static actor) whose transform is the
// actor's centre-of-mass frame (actor pose times mass-local pose). Its solid shapes are that body's
// collision shape: the shape itself when there is one shape sitting exactly on the centre of mass,
// else a compound of all of them. Every trigger shape is a collision object of its own without
// contact response that the actor carries along. Bullet objects point back through their user
// pointer and a tag in their user index; collision shapes point back to their Shape.
#pragma once
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Math/FloatConversion.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELT_KIT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUELT_KIT_ASAN 1
#endif
#if defined(QUELT_KIT_ASAN)
#include <sanitizer/asan_interface.h>
#define QUELT_KIT_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QUELT_KIT_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QUELT_KIT_POISON(address, size) ((void)(address), (void)(size))
#define QUELT_KIT_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace PhysicsKit
{
class ActorObject;
class ShapeObject;
class SceneObject;
class SceneWorld;
class SDKObject;

constexpr int kActorObjectTag = 0x51504b41;
constexpr int kTriggerObjectTag = 0x51504b54;
constexpr int kShapeTag = 0x51504b53;

inline btVector3 ToBullet(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vector3f FromBullet(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
inline btQuaternion ToBullet(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromBullet(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBullet(const Pose& pose)
{
    return btTransform(ToBullet(pose.rotation), ToBullet(pose.position));
}
inline Pose FromBullet(const btTransform& t)
{
    return Pose{FromBullet(t.getOrigin()), FromBullet(t.getRotation())};
}

bool IsFinite(float value);
using ::IsFinite; // a vector's and a quaternion's (Runtime/Math)
// Finite with a length that can be normalized.
bool IsUsableRotation(const Quaternionf& q);
bool IsUsablePose(const Pose& pose);
// Logs one refusal line naming the operation and what was wrong; answers false.
bool Refuse(const char* operation, const char* reason);
// A cooked hull's volume and the half sizes of its bounds about the shape's origin.
float ConvexVolume(const ConvexMesh& mesh);
// The bounding-volume tree of a loaded triangle mesh (shared by every shape made from it).
btBvhTriangleMeshShape& TriangleMeshTree(const TriangleMesh& mesh);
// The mesh's triangles as Bullet reads them (for the GImpact shape of a moving mesh).
btStridingMeshInterface& TriangleMeshArrays(const TriangleMesh& mesh);
// Gives the mesh's shared tree its inner-edge data (for contacts over its seams), once.
void EnsureTriangleEdgeInfo(const TriangleMesh& mesh);
// The triangle a hit reports: a single triangle's copy reports the triangle itself.
int ReportedTriangle(const TriangleMesh& mesh, int triangle);
// Whether the mesh was cooked turned inside out (each triangle's last two corners exchanged).
bool IsTriangleMeshFlipped(const TriangleMesh& mesh);
Vector3f ConvexHalfExtents(const ConvexMesh& mesh);

// Serial numbers order everything the scene reports, so no order depends on an address.
typedef std::pair<uint64_t, uint64_t> SerialPair;

class WheelObject final : public Wheel
{
public:
    WheelObject(ShapeObject& shape, const WheelDescription& description);

    bool SetSuspensionTravel(float travel) override;
    bool SetSuspension(float spring, float damper, float targetValue) override;
    bool SetLongitudinalTireFunction(const TireFunction& function) override;
    bool SetLateralTireFunction(const TireFunction& function) override;
    bool SetInverseWheelMass(float inverseMass) override;
    bool SetMotorTorque(float torque) override;
    bool SetBrakeTorque(float torque) override;
    bool SetSteerAngle(float radians) override;
    WheelDescription GetDescription() const override { return m_Description; }
    float GetAxleSpeed() const override { return m_AxleSpeed; }
    WheelContact GetContact() const override { return m_Contact; }

    struct ProbeResult
    {
        QueryHit hit;
        btVector3 up;
        btMatrix3x3 basis; // the wheel's world axes
    };
    // The suspension ray; false in the air.
    bool Probe(ProbeResult& result) const;
    // Suspension and tyre forces on the actor and the axle's new speed (probed: null in the air).
    void BeforeStep(float dt, int groundedWheels, const ProbeResult* probed);
    // A shape or actor being released is no longer the ground.
    void Forget(const ShapeObject& shape);
    void ForgetActor(const ActorObject& actor);

    static const char* CheckDescription(const WheelDescription& description);

private:
    bool Apply(const WheelDescription& description, const char* operation);
    // Apply of the description with one member changed.
    template <class Value>
    bool ApplyOne(Value WheelDescription::*member, const Value& value, const char* operation)
    {
        WheelDescription d = m_Description;
        d.*member = value;
        return Apply(d, operation);
    }

    ShapeObject& m_Shape;
    WheelDescription m_Description;
    float m_AxleSpeed = 0.0f;
    float m_LastCompression = -1.0f;
    WheelContact m_Contact;
    const ActorObject* m_GroundActor = nullptr;
};

class CCDSkeletonObject final : public CCDSkeleton
{
public:
    CCDSkeletonObject(std::vector<btVector3> points, std::vector<uint32_t> triangles);
    ~CCDSkeletonObject() override = default;
    uint32_t GetPointCount() const override { return static_cast<uint32_t>(m_Points.size()); }
    uint32_t GetTriangleCount() const override { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    // The largest sphere about a point (in the skeleton's frame) inside the skeleton; 0 outside it.
    float InscribedRadius(const btVector3& centre) const;

private:
    std::vector<btVector3> m_Points;
    std::vector<uint32_t> m_Triangles;
};

class ShapeObject final : public Shape
{
public:
    ShapeObject(ActorObject& actor, uint64_t serial, const ShapeDescription& description);
    ~ShapeObject() override;

    ShapeType GetType() const override { return m_Type; }
    Actor& GetActor() const override;
    void* GetUserData() const override { return m_UserData; }
    void SetUserData(void* userData) override { m_UserData = userData; }
    uint16_t GetGroup() const override { return m_Group; }
    bool SetGroup(uint16_t group) override;
    // Whether a query's or a controller's group mask takes this shape's group.
    bool InGroupMask(uint32_t groupMask) const { return (groupMask >> m_Group) & 1u; }
    uint32_t GetFlags() const override { return m_Flags; }
    void SetFlag(uint32_t flags, bool value) override;
    uint16_t GetMaterial() const override { return m_Material; }
    void SetMaterial(uint16_t index) override { m_Material = index; }
    Pose GetLocalPose() const override { return m_LocalPose; }
    bool SetLocalPose(const Pose& pose) override;
    Pose GetGlobalPose() const override;
    bool SetGlobalPose(const Pose& pose) override;
    Vector3f GetHalfExtents() const override { return m_HalfExtents; }
    bool SetHalfExtents(const Vector3f& halfExtents) override;
    float GetRadius() const override { return m_Radius; }
    bool SetRadius(float radius) override;
    float GetHeight() const override { return m_Height; }
    bool SetHeight(float height) override;
    float GetSkinWidth() const override;
    void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const override;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                 QueryHit& hit) const override;
    Wheel* GetWheel() override { return m_Wheel.get(); }
    const CCDSkeleton* GetCCDSkeleton() const override { return m_CCDSkeleton; }

    ActorObject& Owner() const { return m_Actor; }
    WheelObject* WheelState() const { return m_Wheel.get(); }
    // Part of the actor's body: not a trigger and not a wheel.
    bool IsSolid() const { return !IsTrigger() && m_Type != kShapeWheel; }
    uint64_t Serial() const { return m_Serial; }
    bool IsTrigger() const { return (m_Flags & kShapeTrigger) != 0; }
    float ContinuousScale() const { return m_ContinuousScale; }
    // The swept sphere's radius this shape offers its body (0: none), for the centre of mass given in
    // the actor's frame.
    float ContinuousRadius(const btVector3& centreOfMass) const;
    btCollisionShape& Collision() const { return *m_Collision; }
    // The shape as a convex one (null for a triangle mesh).
    const btConvexShape* Convex() const;
    const TriangleMesh* GetTriangleMesh() const { return m_TriangleMesh; }
    // Fills a hit's triangle and barycentric weights from the triangle index (a triangle-mesh shape).
    void DescribeTriangleHit(int triangle, QueryHit& hit) const;
    // The collision object that carries a trigger shape; null for a solid one.
    btCollisionObject* TriggerVolume() const { return m_TriggerVolume.get(); }
    btTransform WorldTransform() const;
    // Puts the trigger volume where the shape is (or where it will be, for a kinematic target).
    void PlaceTriggerVolume(const btTransform& actorTransform);
    // The smallest half size, for margins and continuous collision.
    float InnerRadius() const;
    // Volume in cubic metres and the inertia of a given mass about the shape's own centre.
    float Volume() const;
    btVector3 LocalInertia(float mass) const;

    // Validity of a description, with the reason when it is not valid.
    static const char* CheckDescription(const ShapeDescription& description);
    // A triangle mesh's collision again after its body became (or stopped being) kinematic: a GImpact
    // mesh while the body is simulated, the shared tree otherwise.
    void RemakeMeshCollision();

private:
    void ApplySizes();
    // The live shape, its actor's collision and its trigger volume after a size changed.
    void SizesChanged();
    void MakeTriggerVolume();

    ActorObject& m_Actor;
    uint64_t m_Serial;
    ShapeType m_Type;
    Vector3f m_HalfExtents;
    float m_Radius;
    float m_Height;
    Pose m_LocalPose;
    uint32_t m_Flags;
    uint16_t m_Group;
    uint16_t m_Material;
    float m_SkinWidth;
    float m_ContinuousScale;
    const CCDSkeletonObject* m_CCDSkeleton;
    void* m_UserData;
    const ConvexMesh* m_ConvexMesh;
    const TriangleMesh* m_TriangleMesh;
    std::unique_ptr<btCollisionShape> m_Collision;
    std::unique_ptr<btCollisionObject> m_TriggerVolume;
    std::unique_ptr<WheelObject> m_Wheel;
};

// Objects of one kind side by side in blocks, in the order they were made: the step reads every body,
// every actor and the shapes of every pair, and objects spread among the scene's others cost a cache miss
// each where neighbours are read ahead. A freed slot is poisoned under AddressSanitizer until it is handed
// out again.
template <class T> class SlotPool
{
public:
    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;
    ~SlotPool()
    {
        // Every object has gone back (the scene releases its actors first); the blocks are plain bytes.
        for (const std::unique_ptr<Slot[]>& block : m_Blocks)
            QUELT_KIT_UNPOISON(block.get(), sizeof(Slot) * kSlotsPerBlock);
    }

    struct Deleter
    {
        SlotPool* pool;
        void operator()(T* object) const { pool->Free(object); }
    };
    using Pointer = std::unique_ptr<T, Deleter>;

    template <class... Arguments> Pointer Make(Arguments&&... arguments)
    {
        if (m_Free.empty())
        {
            m_Blocks.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
            Slot* block = m_Blocks.back().get();
            QUELT_KIT_POISON(block, sizeof(Slot) * kSlotsPerBlock);
            for (size_t i = kSlotsPerBlock; i-- > 0;)
                m_Free.push_back(block + i);
        }
        Slot* slot = m_Free.back();
        QUELT_KIT_UNPOISON(slot, sizeof(Slot));
        T* object;
        try
        {
            object = new (slot->bytes) T(std::forward<Arguments>(arguments)...);
        }
        catch (...)
        {
            QUELT_KIT_POISON(slot, sizeof(Slot));
            throw;
        }
        m_Free.pop_back();
        return Pointer(object, Deleter{this});
    }

private:
    struct alignas(alignof(T) > 16 ? alignof(T) : 16) Slot
    {
        unsigned char bytes[sizeof(T)];
    };
    static constexpr size_t kSlotsPerBlock = 64;

    void Free(T* object)
    {
        if (!object)
            return;
        object->~T();
        Slot* slot = reinterpret_cast<Slot*>(object);
        QUELT_KIT_POISON(slot, sizeof(Slot));
        m_Free.push_back(slot);
    }

    std::vector<std::unique_ptr<Slot[]>> m_Blocks;
    std::vector<Slot*> m_Free; // the next slot handed out is the last
};

// A dynamic actor's body marks (in its second user index) whether the actor may have work in the
// step's actor stages beyond what its body shows: pushes waiting, a kinematic body, a fresh actor. An
// unmarked body that sleeps, with no swept sphere, needs nothing from its actor in any stage, so the
// stages pass it over on the body alone and their cost follows the bodies awake.
constexpr int kStepWorkMark = 1;
inline bool RestsQuietly(const btRigidBody& body)
{
    return body.getActivationState() == ISLAND_SLEEPING && body.getUserIndex2() != kStepWorkMark &&
           body.getCcdSweptSphereRadius() == 0.0f;
}

class ActorObject final : public Actor
{
public:
    ActorObject(SceneObject& scene, uint64_t serial, const ActorDescription& description);
    ~ActorObject() override;

    Scene& GetScene() const override;
    void* GetUserData() const override { return m_UserData; }
    void SetUserData(void* userData) override { m_UserData = userData; }
    bool IsDynamic() const override { return m_Dynamic; }
    uint16_t GetGroup() const override { return m_Group; }
    bool SetGroup(uint16_t group) override;
    bool ReadFlag(uint32_t flag) const override { return (m_Flags & flag) != 0; }
    void RaiseFlag(uint32_t flag) override;
    void ClearFlag(uint32_t flag) override;

    size_t GetShapeCount() const override { return m_Shapes.size(); }
    Shape* GetShape(size_t index) const override;
    Shape* CreateShape(const ShapeDescription& description) override;
    void ReleaseShape(Shape& shape) override;

    Pose GetGlobalPose() const override;
    bool SetGlobalPose(const Pose& pose) override;
    bool SetGlobalPosition(const Vector3f& position) override;
    bool SetGlobalRotation(const Quaternionf& rotation) override;
    bool MoveGlobalPose(const Pose& pose) override;
    bool MoveGlobalPosition(const Vector3f& position) override;
    bool MoveGlobalRotation(const Quaternionf& rotation) override;

    bool ReadBodyFlag(uint32_t flag) const override { return (m_BodyFlags & flag) != 0; }
    void RaiseBodyFlag(uint32_t flags) override { SetBodyFlags(m_BodyFlags | flags); }
    void ClearBodyFlag(uint32_t flags) override { SetBodyFlags(m_BodyFlags & ~flags); }
    float GetMass() const override { return m_Mass; }
    bool SetMass(float mass) override;
    Vector3f GetMassSpaceInertia() const override { return FromBullet(m_Inertia); }
    bool SetMassSpaceInertia(const Vector3f& inertia) override;
    Pose GetMassLocalPose() const override { return m_Dynamic ? FromBullet(m_MassLocal) : Pose(); }
    bool SetMassLocalPosition(const Vector3f& position) override;
    bool SetMassLocalRotation(const Quaternionf& rotation) override;
    Vector3f GetMassGlobalPosition() const override;
    bool UpdateMassFromShapes(float density, float totalMass) override;

    Vector3f GetLinearVelocity() const override;
    bool SetLinearVelocity(const Vector3f& velocity) override;
    Vector3f GetAngularVelocity() const override;
    bool SetAngularVelocity(const Vector3f& velocity) override;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const override;
    Vector3f GetLocalPointVelocity(const Vector3f& localPoint) const override;
    float GetLinearDamping() const override { return m_LinearDamping; }
    bool SetLinearDamping(float damping) override;
    float GetAngularDamping() const override { return m_AngularDamping; }
    bool SetAngularDamping(float damping) override;
    float GetMaxAngularVelocity() const override;
    bool SetMaxAngularVelocity(float velocity) override;
    float GetSleepLinearVelocity() const override;
    bool SetSleepLinearVelocity(float velocity) override;
    float GetSleepAngularVelocity() const override;
    bool SetSleepAngularVelocity(float velocity) override;
    int GetSolverIterationCount() const override { return m_SolverIterations; }
    bool SetSolverIterationCount(int count) override;

    bool IsSleeping() const override;
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;

    bool AddForce(const Vector3f& force, ForceMode mode, bool wakeUp) override;
    bool AddLocalForce(const Vector3f& force, ForceMode mode, bool wakeUp) override;
    bool AddTorque(const Vector3f& torque, ForceMode mode, bool wakeUp) override;
    bool AddLocalTorque(const Vector3f& torque, ForceMode mode, bool wakeUp) override;
    bool AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode,
                            bool wakeUp) override;

    size_t LinearSweep(const Vector3f& motion, uint32_t sweepFlags, uint32_t groupMask, QueryHit* hits,
                       size_t maxHits) const override;
    bool SaveBody(BodyDescription& body) const override;

    // --- Kit side ---
    SceneObject& Owner() const { return m_Scene; }
    uint64_t Serial() const { return m_Serial; }
    btRigidBody& Body() const { return *m_Body; }
    bool IsKinematic() const { return m_Dynamic && (m_BodyFlags & kBodyKinematic) != 0; }
    // Moved by the solver: dynamic and not kinematic.
    bool IsSimulated() const { return m_Dynamic && (m_BodyFlags & kBodyKinematic) == 0; }
    bool IsCompound() const { return m_Compound != nullptr; }
    // The solid shape behind a collision object of this actor's body (childIndex for a compound).
    ShapeObject* SolidShape(int childIndex) const;
    // The only solid shape when the body carries it directly, else null.
    ShapeObject* DirectShape() const { return m_DirectShape; }
    btTransform ActorTransform() const { return m_Body->getWorldTransform() * m_MassLocal.inverse(); }
    // Places the centre of mass (joint projection), as a teleport of the actor.
    void PlaceBody(const btTransform& body) { Teleport(body * m_MassLocal.inverse()); }
    // Gives the body its solid shapes again after shapes, flags, poses or the centre of mass changed.
    void RebuildCollision();
    // After a solid shape of the compound moved: its child placed where a rebuild would put it, in
    // place (a rebuild makes a new compound each time); false when only a rebuild can decide (the shape
    // is no child of it, or a lone child would now sit on the centre of mass and be carried directly).
    bool MoveCompoundChild(const ShapeObject& shape);
    // Every trigger shape's volume to its place, after the actor moved.
    void PlaceTriggerVolumes();
    // Trigger volumes among the shapes: most actors have none and skip their shapes after each step.
    void CountTriggerVolume(int change) { m_TriggerVolumes += change; }
    const std::vector<SlotPool<ShapeObject>::Pointer>& Shapes() const { return m_Shapes; }

    // The body's mark for the step stages (RestsQuietly); cleared by the stages once nothing waits.
    void MarkStepWork() { m_Body->setUserIndex2(kStepWorkMark); }
    // Step stages (SceneWorld and SceneObject call these).
    void BeforeStep(float dt, float targetFraction);
    void AfterStep(bool lastStep);
    void UpdateSleep(float dt);
    void LimitAngularVelocity();
    bool MovedThisStep() const { return m_MovedThisStep; }
    void ApplyContinuousCollision(bool enabled);

private:
    void SetBodyFlags(uint32_t flags);
    void ApplyMassProperties();
    // Moves the centre of mass inside the actor (the actor stays where it is).
    void SetMassLocal(const btTransform& massLocal);
    void Teleport(const btTransform& actorTransform);
    bool PushVelocity(const btVector3& linear, const btVector3& angular, bool wakeUp);
    bool Push(const Vector3f& force, const btVector3* position, bool torque, ForceMode mode, bool wakeUp,
              const char* operation);
    void Wake(float wakeCounter);
    // Stores a value of a dynamic body after checking it; false (and a log line when refused) otherwise.
    bool StoreBodyValue(float& field, float value, bool nonNegative, const char* operation);
    // A body's own threshold, or the SDK's when the body's is negative.
    float OwnOrDefault(float own, Parameter parameter, bool squared) const;

    SceneObject& m_Scene;
    uint64_t m_Serial;
    void* m_UserData;
    uint16_t m_Group;
    uint32_t m_Flags;
    bool m_Dynamic;
    uint32_t m_BodyFlags = 0;
    float m_Mass = 0.0f;
    btVector3 m_Inertia = btVector3(0, 0, 0);
    btTransform m_MassLocal = btTransform::getIdentity();
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    float m_MaxAngularVelocity = -1.0f;
    float m_SleepLinearVelocity = -1.0f;
    float m_SleepAngularVelocity = -1.0f;
    int m_SolverIterations = 4;
    float m_WakeCounter = 0.4f;
    // Pushes that act over the next step, as accelerations of the centre of mass.
    btVector3 m_PendingLinearAcceleration = btVector3(0, 0, 0);
    btVector3 m_PendingTorque = btVector3(0, 0, 0);
    btVector3 m_PendingAngularAcceleration = btVector3(0, 0, 0);
    // Pushes spread over the next step, as velocity changes.
    btVector3 m_PendingLinearVelocity = btVector3(0, 0, 0);
    btVector3 m_PendingAngularVelocity = btVector3(0, 0, 0);
    std::optional<btTransform> m_MoveTarget; // actor frame
    std::optional<btTransform> m_MoveStart;  // actor frame when the target was set
    bool m_MovedThisStep = false;
    bool m_PlacedSinceStep = false; // a kinematic teleport counts as a move in the next step
    int m_TriggerVolumes = 0;
    std::unique_ptr<btEmptyShape> m_EmptyShape;
    std::unique_ptr<btCompoundShape> m_Compound;
    ShapeObject* m_DirectShape = nullptr;
    SlotPool<btRigidBody>::Pointer m_Body;
    std::vector<SlotPool<ShapeObject>::Pointer> m_Shapes;
};

// A joint over one Bullet constraint (a hinge, a fixed constraint or the kit's distance row), made again
// whenever the joint binds to actors; frames are kept in the actors' frames and mapped to the centres of mass
// each step.
class JointObject final : public Joint
{
public:
    JointObject(SceneObject& scene, const JointDescription& description);
    ~JointObject() override;

    JointType GetType() const override { return m_Description.type; }
    JointState GetState() const override { return m_State; }
    void* GetUserData() const override { return m_Description.userData; }
    void SaveToDescription(JointDescription& description) const override { description = m_Description; }
    bool LoadFromDescription(const JointDescription& description) override;
    void SetBreakable(float maxForce, float maxTorque) override;
    float GetAngle() const override;
    float GetVelocity() const override;

    bool Names(const ActorObject& actor) const;
    void Unbind();
    // The actor is being released: unbind and forget it.
    void ForgetActor(const ActorObject& actor);
    void BeforeStep(float dt);
    // True when the step broke the joint; else bounces and projection.
    bool AfterStep();
    float GetBrokenLimit() const { return m_BrokenLimit; }

    static const char* CheckDescription(const JointDescription& description);

private:
    void Bind();
    // Gives the constraint and the kit's own limit row the current frames and limits.
    void MapFrames();
    // The kinds' parts: KitJointD6.cpp, KitJointDistance.cpp and KitJointRevolute.cpp.
    void MapSixDofFrames(const btTransform& frameA, const btTransform& frameB);
    void MapConeFrames(const btTransform& frameA, const btTransform& frameB);
    void MapDistanceFrames(const btTransform& frameA, const btTransform& frameB);
    void D6BeforeStep(float dt);
    // The hinge's limit (never overshot), motor and spring for the coming step.
    void RevoluteBeforeStep(float dt);
    void DistancePull(float dt);
    // A D6 joint's drives as impulses on its bodies for the coming step.
    void Drive(float dt);
    // A D6 joint's soft limits as impulses, and the hard limits about to be met with a restitution.
    void SoftLimits(float dt);
    void Bounce();
    void Project();
    // Whether the last step's constraint force passed the break force, or its torque about the anchor
    // the break torque; `limit` is then the limit passed (the smaller when both).
    bool PastBreakLimits(float& limit) const;
    btTransform BodyFrame(int side) const;
    // Both frames in the world, X along the twist axis.
    void WorldFrames(btTransform& worldA, btTransform& worldB) const;
    // The two bodies the joint may push (null where an actor is missing or not simulated).
    struct Pair
    {
        btRigidBody* a = nullptr;
        btRigidBody* b = nullptr;
        btVector3 Spin(const JointObject& joint) const;
        btVector3 Velocity(const JointObject& joint, const btVector3& at) const;
        float InverseInertia(const btVector3& axis) const;
        float InverseMass() const;
        void Push(const btVector3& impulse, bool angular) const; // on a, and against it on b
    };
    Pair Bodies() const;
    btVector3 WorldAxis() const;

    SceneObject& m_Scene;
    JointDescription m_Description;
    JointState m_State = kJointUnbound;
    std::unique_ptr<btTypedConstraint> m_Constraint;
    // A hard limit met in the coming step: the direction into it (in actor 1's frame), the speed it
    // came with and the share to send back.
    struct PendingBounce
    {
        btVector3 into;
        bool angular;
        float speed, restitution;
    };
    std::vector<PendingBounce> m_Bounces;
    bool m_BouncyStops = false; // the 6-DOF form's stops were given their own value
    // What the solver applied to actor 0 in the last step, read for the break limits.
    btJointFeedback m_Feedback;
    // A D6 joint's limit row of the kit's own and its feedback: the 6-DOF form's spherical linear limit
    // (no rows unless two or three linear motions are hard-limited), or the ball and socket's elliptic
    // swing limit (no rows unless its two hard swing limits differ).
    std::unique_ptr<btTypedConstraint> m_OwnLimit;
    btJointFeedback m_OwnLimitFeedback;
    float m_BrokenLimit = 0.0f; // the break limit the joint passed
};

class SceneObject final : public Scene
{
public:
    explicit SceneObject(SDKObject& sdk);
    ~SceneObject() override;

    Vector3f GetGravity() const override { return m_Gravity; }
    bool SetGravity(const Vector3f& gravity) override;
    bool Simulate(float dt) override;
    int GetAwakeBodyCountAfterSimulate() const override;

    uint16_t CreateMaterial(const MaterialDescription& description) override;
    bool ReleaseMaterial(uint16_t index) override;
    bool SetMaterial(uint16_t index, const MaterialDescription& description) override;
    bool GetMaterial(uint16_t index, MaterialDescription& description) const override;

    void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const override;
    void SetGroupCollision(uint16_t group0, uint16_t group1, bool collide) override;
    bool GetGroupCollision(uint16_t group0, uint16_t group1) const override;
    void SetShapePairIgnored(Shape& shape0, Shape& shape1, bool ignore) override;
    bool IsShapePairIgnored(const Shape& shape0, const Shape& shape1) const override;

    Actor* CreateActor(const ActorDescription& description) override;
    void ReleaseActor(Actor& actor) override;
    size_t GetActorCount() const override { return m_Actors.size(); }
    size_t GetStaticShapeCount() const override;

    void SetContactReport(ContactReport* report) override { m_ContactReport = report; }
    ContactReport* GetContactReport() const override { return m_ContactReport; }
    void SetTriggerReport(TriggerReport* report) override { m_TriggerReport = report; }
    TriggerReport* GetTriggerReport() const override { return m_TriggerReport; }

    bool RaycastClosest(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                        uint32_t groupMask, QueryHit& hit) const override;
    bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                    uint32_t groupMask) const override;
    void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask,
                    std::vector<QueryHit>& hits) const override;
    // The closest hit of a ray among the shapes a prober (a wheel) may collide with: solid shapes of
    // other actors with collision, rays passing kShapeDisableRaycasting shapes; of hits equally close,
    // the first in Bullet's order; no triangle named. What it skips is never cast against.
    bool RaycastFor(const ShapeObject& prober, const Vector3f& origin, const Vector3f& direction,
                    float maxDistance, QueryHit& hit) const;
    size_t SweepCapsule(const Capsule& capsule, const Vector3f& motion, uint32_t sweepFlags,
                        uint32_t groupMask, QueryHit* hits, size_t maxHits) const override;
    bool CheckSphere(const Sphere& sphere, uint32_t groupMask) const override;
    bool CheckCapsule(const Capsule& capsule, uint32_t groupMask) const override;
    void OverlapSphere(const Sphere& sphere, uint32_t groupMask, std::vector<Shape*>& shapes) const override;

    // --- Kit side ---
    SDKObject& Owner() const { return m_SDK; }
    btDiscreteDynamicsWorld& World() const;
    SlotPool<btRigidBody>& Bodies() { return m_Bodies; }
    SlotPool<ShapeObject>& ShapeSlots() { return m_ShapeSlots; }
    uint64_t NextSerial() { return m_NextSerial++; }
    // The description in force for a shape's material index (material 0 for released ones).
    const MaterialDescription& MaterialFor(uint16_t index) const;
    // Group matrix and ignored pairs; never true for two shapes of one actor.
    bool ShapesMayCollide(const ShapeObject& shape0, const ShapeObject& shape1) const;
    // Whether Bullet should look at a pair of collision objects at all.
    bool ObjectsMayCollide(const btCollisionObject& object0, const btCollisionObject& object1) const;
    // Something the pair filters read changed (groups, ignored pairs, flags, shapes): the next step
    // filters every pair, resting ones too, and clears the points of those it no longer lets through.
    // Without a change a pair of resting objects is passed over as Bullet passes it, unfiltered.
    void FiltersChanged() { m_FiltersChanged = true; }
    bool FiltersChangedSinceStep() const { return m_FiltersChanged; }
    // Forgets the touching pairs and ignores that name a shape or an actor being released.
    void ForgetShape(const ShapeObject& shape);
    void ForgetActor(const ActorObject& actor);
    const std::vector<SlotPool<ActorObject>::Pointer>& Actors() const { return m_Actors; }
    // The dynamic actors in creation order with their bodies at hand, for the step stages.
    struct DynamicActor
    {
        ActorObject* actor;
        btRigidBody* body;
    };
    const std::vector<DynamicActor>& DynamicActors() const { return m_DynamicActors; }
    // Sets each contact point's friction and restitution from the two shapes' materials.
    void CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper& wrapper0,
                          const ShapeObject& shape0, const btCollisionObjectWrapper& wrapper1,
                          const ShapeObject& shape1) const;
    // Joints (KitJoint.cpp).
    Joint* AddJoint(const JointDescription& description);
    void RemoveJoint(Joint& joint);
    size_t JointCount() const { return m_Joints.size(); }
    void SetJointBreakReport(JointBreakReport* report) { m_JointBreakReport = report; }
    void JointsBeforeStep(float dt);
    void JointsAfterStep(float dt);
    // Wheels (KitWheel.cpp): forces for the coming step; a shape or actor going away stops being ground.
    void WheelsBeforeStep(float dt);
    void ForgetWheelGround(const ShapeObject* shape, const ActorObject* actor);
    // Wheel shapes alive in the scene: without any, the wheel stage costs nothing.
    void CountWheel(int change) { m_WheelCount += change; }
    // Actors whose solids form a compound: without any, no contact needs the child-pair filter.
    void CountCompound(int change) { m_CompoundCount += change; }
    int CompoundCount() const { return m_CompoundCount; }
    // Compounds actors no longer use, emptied: the next actor to need one takes it rather than
    // allocating (a collider moved off its body's centre makes one; every level's craft does).
    std::unique_ptr<btCompoundShape> TakeSpareCompound();
    void KeepSpareCompound(std::unique_ptr<btCompoundShape> compound);
    // Actors in each group: the contact report looks at no contact while no two populated groups
    // report (the engine's plain bodies sit in a group that reports nothing).
    void CountActorInGroup(uint16_t group, int change) { m_ActorsInGroup[group] += change; }
    // Unbinds the joints of an actor being released.
    void UnbindJoints(const ActorObject& actor);
    // The length that a query along a ray may be given without reaching past the scene (plus reach).
    float ClampToScene(const btVector3& origin, const btVector3& direction, float distance,
                       float reach) const;

private:
    struct TouchingActors
    {
        ActorObject* actors[2];
    };
    struct TouchingShapes
    {
        ShapeObject* trigger;
        ShapeObject* other;
    };

    // ReportEvents' storage, kept across steps so that touching bodies allocate nothing per step.
    struct StepContact
    {
        SerialPair key;
        int manifold = 0; // the pair's manifolds keep Bullet's order among themselves
        ContactPair pair;
    };
    struct StepTriggerEvent
    {
        ShapeObject* trigger;
        ShapeObject* other;
        TriggerStatus status;
    };
    struct StepContactEvent
    {
        int index; // into the step's contacts, or ~index into its ended pairs
        uint32_t events;
    };
    struct StepStorage
    {
        std::vector<StepContact> contacts; // entries past the step's count keep their points' storage
        std::vector<std::pair<SerialPair, TouchingShapes>> triggers;
        std::vector<std::pair<SerialPair, TouchingActors>> touching;
        std::vector<ContactPair> ended;
        std::vector<StepTriggerEvent> triggerEvents;
        std::vector<StepContactEvent> contactEvents;
    };

    void StepOnce(float dt, float targetFraction, bool lastStep);
    void ReportEvents(float dt);

    SDKObject& m_SDK;
    uint64_t m_NextSerial = 1;
    Vector3f m_Gravity;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btOverlapFilterCallback> m_PairFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<SceneWorld> m_World;
    SlotPool<btRigidBody> m_Bodies; // both outlive the actors
    SlotPool<ActorObject> m_ActorSlots;
    SlotPool<ShapeObject> m_ShapeSlots;
    std::vector<SlotPool<ActorObject>::Pointer> m_Actors;
    std::vector<DynamicActor> m_DynamicActors;
    std::vector<std::optional<MaterialDescription>> m_Materials;
    std::vector<uint16_t> m_FreeMaterials; // released indices, handed out again last released first
    uint32_t m_ActorGroupPairFlags[kGroupCount][kGroupCount];
    uint32_t m_GroupCollision[kGroupCount]; // row i, bit j
    std::set<SerialPair> m_IgnoredShapePairs;
    // Sorted by key.
    std::vector<std::pair<SerialPair, TouchingActors>> m_TouchingActors;
    std::vector<std::pair<SerialPair, TouchingShapes>> m_TouchingTriggers;
    StepStorage m_StepStorage;
    ContactReport* m_ContactReport = nullptr;
    TriggerReport* m_TriggerReport = nullptr;
    std::vector<std::unique_ptr<JointObject>> m_Joints;
    JointBreakReport* m_JointBreakReport = nullptr;
    int m_WheelCount = 0;
    // The wheel stage's lists for one actor at a time, kept across steps.
    std::vector<WheelObject*> m_StepWheels;
    std::vector<WheelObject::ProbeResult> m_StepProbes;
    std::vector<char> m_StepGrounded;
    int m_CompoundCount = 0;
    int m_ActorsInGroup[kGroupCount] = {};
    bool m_FiltersChanged = false;
    std::vector<std::unique_ptr<btCompoundShape>> m_SpareCompounds;
};

class SDKObject final : public SDK
{
public:
    SDKObject();
    ~SDKObject() override;
    Scene* CreateScene() override;
    void ReleaseScene(Scene& scene) override;
    bool SetParameter(Parameter parameter, float value) override;
    float GetParameter(Parameter parameter) const override;

private:
    std::vector<std::unique_ptr<SceneObject>> m_Scenes;
    float m_SkinWidth = 0.025f;
    float m_SleepLinearSquared = 0.15f * 0.15f;
    float m_SleepAngularSquared = 0.14f * 0.14f;
    float m_BounceThreshold = -2.0f;
    float m_MaxAngularVelocity = 7.0f;
    float m_ContinuousCollision = 0.0f;
    float m_ContinuousEpsilon = 0.01f;
};

// Bullet's world with the kit's own stages: angular speed limits before positions are integrated,
// stale points of filtered shape pairs dropped before the solver, and the kit's sleep rule.
class SceneWorld final : public btDiscreteDynamicsWorld
{
public:
    SceneWorld(SceneObject& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* configuration);
    // The actors' after-step stage joins the sleep walk of the coming step (one walk less); false
    // when Bullet ran no sleep walk, and the caller walks the actors itself.
    void JoinAfterStepToSleepWalk(bool lastStep)
    {
        m_AfterStepPending = true;
        m_AfterStepDone = false;
        m_LastStep = lastStep;
    }
    bool AfterStepDone()
    {
        m_AfterStepPending = false;
        return m_AfterStepDone;
    }
    // Dynamic actors awake at the end of the last sleep walk; -1 before the first.
    int AwakeAfterSleepWalk() const { return m_AwakeAfterSleepWalk; }
    void ForgetSleepWalk() { m_AwakeAfterSleepWalk = -1; }

protected:
    void integrateTransforms(btScalar timeStep) override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void updateActivationState(btScalar timeStep) override;

private:
    SceneObject& m_Scene;
    bool m_AfterStepPending = false, m_AfterStepDone = false, m_LastStep = false;
    int m_AwakeAfterSleepWalk = -1;
};

// Kit objects behind Bullet objects and shapes; null for anything else.
ActorObject* ActorOf(const btCollisionObject* object);
// The kit object of one of the kit's actors (null for null).
inline ActorObject* ActorOf(Actor* actor)
{
    return static_cast<ActorObject*>(actor);
}
ShapeObject* TriggerShapeOf(const btCollisionObject* object);
ShapeObject* ShapeOf(const btCollisionShape* shape);
// The actor an object belongs to (a trigger volume's actor included).
ActorObject* OwnerOf(const btCollisionObject* object);
// The shape that a contact point's side or a query hit names.
ShapeObject* ShapeAt(const btCollisionObject* object, int childIndex);
// The shape a query hit, from Bullet's shape info: a compound child's index, or for a triangle-mesh
// part the triangle (then `triangle` is set; otherwise it is -1).
ShapeObject* ShapeAtHit(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                        int& triangle);

// Installs the process-wide Bullet callbacks the kit relies on (material combination and the child
// shape filters of compounds); they leave objects that are not the kit's alone.
void InstallBulletCallbacks();

} // namespace PhysicsKit
