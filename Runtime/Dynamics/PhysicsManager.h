// Runtime/Dynamics/PhysicsManager.h
// `PhysicsManager` (global manager, context slot 10): owns the process-wide physics kit objects (the
// SDK, the simulated scene and an inactive scene that is never stepped), holds the physics settings
// saved with the main data and pushes them into the kit, and runs the frame hooks: the fixed step with
// its pose write-back (parents before children) and event delivery, the interpolation between steps
// and the paused refresh. It also answers the scene queries.
//
// Sections: kit objects - settings - layers - body lists - step hooks - events - queries.
//
// Kit objects are made by class initialisation, once per process; when the SDK cannot be made,
// "Couldn't load physics" is logged and every operation that needs it does nothing and answers its
// default (GetMinPenetrationForPenalty 1, queries a miss). Actor groups 0, 1 and 2 select no contact
// reports, enter and exit, and enter, exit and stay. Scene materials: 0 the default material, 1 the
// kit's default description, 2 the same without friction.
//
// Events are recorded while the kit steps and delivered after the write-back with immediate
// destruction forbidden (the ban nests with other deliveries). Records hold instance IDs, so an event
// whose collider or body was destroyed before delivery is dropped. The paused refresh (a zero step)
// only refreshes bounds and pairs: it records nothing. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include <memory>
#include <vector>

namespace PhysicsKit
{
class SDK;
class Scene;
class Shape;
struct QueryHit;
} // namespace PhysicsKit

class Collider;
class PhysicMaterial;
class Rigidbody;

// A rigid body's node in the list of bodies that interpolate or extrapolate.
struct InterpolationInfo : public ListNode_
{
    Vector3f position;    // the body's position before the last fixed step
    Quaternionf rotation; // likewise
    Rigidbody* body = nullptr;
    int disabled = 1; // 1 when made and after a teleport, 0 from the next fixed step on
};

// One ray or sweep hit; the scripts' RaycastHit has the same layout with a managed collider.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    UInt32 faceID = 0; // triangle number on a mesh shape; 0 for primitives
    float distance = 0.0f;
    Vector2f uv; // barycentric coordinates; (0, 0) for primitives and sweeps
    Collider* collider = nullptr;
};
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector2f) == 8);

// The kit objects; null without an SDK.
PhysicsKit::SDK* GetDynamicsSDK();
PhysicsKit::Scene* GetDynamicsScene();
PhysicsKit::Scene* GetInactiveDynamicsScene();

// A kit hit as a RaycastHit, with the collider from the shape's user data.
RaycastHit NxToRaycastHit(const PhysicsKit::QueryHit& hit);
// The length a sweep runs: an infinite distance is taken as 1e6 (of the manager's and the bodies').
float SweepDistance(float distance);

class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PhysicsManager)
public:
    struct RecordedTrigger
    {
        int status = 0;          // 1 entering, 2 leaving, anything else staying
        int triggerCollider = 0; // instance IDs
        int otherCollider = 0;
    };
    struct RecordedJointBreak
    {
        float impulse = 0.0f; // the limit times the step
        int joint = 0;        // instance ID
    };
    // A contact record kept by instance ID until delivery resolves it into a Collision.
    struct RecordedContact
    {
        Collision collision;
        int rigidbodyIDs[2] = {0, 0};
        int colliderIDs[2] = {0, 0};
        std::vector<std::pair<int, int>> pointColliderIDs; // per contact point
    };

    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // ---- settings ----
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity); // non-finite: refused with a log line
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMinPenetrationForPenalty() const; // 1 without an SDK
    void SetMinPenetrationForPenalty(float skinWidth);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count); // clamped to 1..100
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    // ---- layers ----
    // Layers outside 0..31 log "layer numbers must be between 0 and 32" and change nothing.
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreCollision(int layer1, int layer2) const;
    // Both colliders need a shape, else "Ignore collision failed. ..." is logged.
    void IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore);
    void SetupCollisionLayerMatrix();
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // ---- materials ----
    void SetupDefaultMaterial();
    // The cached default material is being destroyed: material 0 falls back to the built-in values.
    void DefaultMaterialDestroyed();
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

    // ---- body lists ----
    typedef ListNode<Rigidbody> SortedBodyNode;
    void AddBody(int depth, SortedBodyNode& node); // depth above 62 logs and is taken as 63
    void AddInterpolatedBody(InterpolationInfo& info) { m_InterpolatedBodies.push_back(info); }

    // ---- step hooks (GameManager slot 10) ----
    void PhysicsFixedUpdate() override;
    void PhysicsDynamicUpdate() override;
    void PhysicsResetInterpolatedTransformPosition() override;
    void PhysicsRefreshWhenPaused() override;
    void PhysicsRecreateScene() override;
    bool PhysicsRaycastTest(const Ray& ray, float distance, int mask) override;
    void PhysicsUpdateCharacterControllers() override;
    void PhysicsSkinnedClothUpdate() override {}

    // ---- events ----
    void RecordTrigger(const RecordedTrigger& trigger) { m_RecordedTriggers.push_back(trigger); }
    // A slot for one more contact record, its point lists emptied: the slots past the count keep their
    // storage from earlier steps, so a touching pair does not allocate every step.
    RecordedContact& NextContactRecord();
    void RecordJointBreak(const RecordedJointBreak& record) { m_RecordedJointBreaks.push_back(record); }
    // Delivers and empties the recorded lists (triggers, collisions, then joint breaks, each broken
    // joint destroyed after its "OnJointBreak").
    void ProcessRecordedReports();

    // ---- queries (the direction must have length 1) ----
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int mask);
    // A hit's texture coordinate of set 0 or 1 (set 1 falls back to set 0 when the mesh has none):
    // the hit triangle's coordinates weighted by the barycentric uv; (0, 0) unless the collider is a
    // mesh collider with a mesh. The point is not used.
    static Vector2f CalculateRaycastTexcoord(const Collider* collider, const Vector2f& uv,
                                             const Vector3f& point, UInt32 triangle, int set);
    bool RaycastTest(const Ray& ray, float distance, int mask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int mask);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float distance, RaycastHit& hit, int mask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                  float radius, const Vector3f& direction, float distance,
                                                  int mask);
    bool SphereTest(const Vector3f& centre, float radius, int mask);
    bool CapsuleTest(const Vector3f& point1, const Vector3f& point2, float radius, int mask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int mask);

    // Enables or disables the transform-changed handling of every collider class.
    void SetTransformMessageEnabled(bool enabled);

private:
    static void CreateDynamicsScene();
    void CreateReports();
    static void CleanupReports();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_TransformMessageEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::vector<Collider*> m_OverlapSphereColliders;
    std::vector<RecordedTrigger> m_RecordedTriggers;
    std::vector<RecordedContact> m_RecordedContacts; // the first m_RecordedContactCount are recorded
    size_t m_RecordedContactCount = 0;
    std::vector<RecordedJointBreak> m_RecordedJointBreaks;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    List<InterpolationInfo> m_InterpolatedBodies;
    List<SortedBodyNode> m_SortedBodies[64];
    std::vector<UInt32> m_LayerCollisionMatrix;
    std::vector<RaycastHit> m_RaycastAllHits;
    std::vector<RaycastHit> m_CapsuleCastAllHits;

    // The transfer's view of the settings that live only in the kit.
    template <class TransferFunction>
    void TransferKitSetting(TransferFunction& transfer, const char* name,
                            float (PhysicsManager::*get)() const, void (PhysicsManager::*set)(float));
};

// The manager in context slot 10 when it is a PhysicsManager, else null.
PhysicsManager* GetPhysicsManagerIfExists();

template <class TransferFunction>
void PhysicsManager::TransferKitSetting(TransferFunction& transfer, const char* name,
                                        float (PhysicsManager::*get)() const,
                                        void (PhysicsManager::*set)(float))
{
    float value = (this->*get)();
    transfer.Transfer(value, name, kNoTransferFlags);
    if (TransferIsReading(transfer))
        (this->*set)(value);
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kSimpleFieldFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kSimpleFieldFlag);
    TransferKitSetting(transfer, "m_BounceThreshold", &PhysicsManager::GetBounceThreshold,
                       &PhysicsManager::SetBounceThreshold);
    TransferKitSetting(transfer, "m_SleepVelocity", &PhysicsManager::GetSleepVelocity,
                       &PhysicsManager::SetSleepVelocity);
    TransferKitSetting(transfer, "m_SleepAngularVelocity", &PhysicsManager::GetSleepAngularVelocity,
                       &PhysicsManager::SetSleepAngularVelocity);
    TransferKitSetting(transfer, "m_MaxAngularVelocity", &PhysicsManager::GetMaxAngularVelocity,
                       &PhysicsManager::SetMaxAngularVelocity);
    TransferKitSetting(transfer, "m_MinPenetrationForPenalty", &PhysicsManager::GetMinPenetrationForPenalty,
                       &PhysicsManager::SetMinPenetrationForPenalty);
    int iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount", kNoTransferFlags);
    if (TransferIsReading(transfer))
    {
        ClampLoadedValue(iterations, 1, 100, *this, "solverIterationCount");
        SetSolverIterationCount(iterations);
    }
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHintBit0);
}
