/*
 * Owns the kit SDK and its scenes, steps the active one and turns the results into transform
 * changes and messages. A fixed update saves the poses of interpolated bodies, simulates, writes
 * awake bodies back to their transforms and then delivers the triggers, contacts and joint breaks
 * that the report objects recorded during the step. The dynamic update draws bodies between steps
 * from the saved and current poses. SDK, scenes and reports are shared by the whole file, so
 * InitializeClass has to run before a manager is built for its reports to be connected. Queries go
 * straight to the active scene.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

IMPLEMENT_CLASS_HAS_INIT(PhysicsManager)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

namespace
{
const char* const kPhysicsSource = "Runtime/Dynamics/PhysicsManager";
// Also the width of a matrix row: each layer has one 32-bit row with one bit per other layer, so a
// higher count would not fit the masks.
constexpr int kLayerCount = 32;
// Slots 0 to 63, of which the last collects the bodies that AddBody finds deeper than 62.
constexpr int kSortedDepthCount = 64;
constexpr float kLargestFloat = std::numeric_limits<float>::max();
// Indexed by actor group and combined with OR for a pair: groups 0 and 0 give 0 and ask for no
// reports, groups 0 and 1 ask for starts and ends.
constexpr uint32_t kGroupFlags[3] = {0, PhysicsKit::kContactStarted | PhysicsKit::kContactEnded,
                                     PhysicsKit::kContactAll};

// The scenes below are plain pointers made by this SDK; they have to go back through ReleaseScene
// before it is reset.
std::unique_ptr<PhysicsKit::SDK> gPhysicsSDK;
PhysicsKit::Scene* gPhysicsScene = nullptr;
PhysicsKit::Scene* gInactivePhysicsScene = nullptr;

// The cast is not checked, so a shape's user data has to be its Collider or null.
Collider* ShapeCollider(const PhysicsKit::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->GetUserData()) : nullptr;
}

// ID 0 stands for no object, and the delivery code reads it the same way.
int InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// The kit's reports append to the manager's recorded lists; they never touch engine objects beyond
// reading the user-data links (the kit must not be changed while it reports).
class TriggerMessage : public PhysicsKit::TriggerReport
{
public:
    explicit TriggerMessage(PhysicsManager& manager) : m_Manager(manager) {}
    void OnTrigger(PhysicsKit::Shape& triggerShape, PhysicsKit::Shape& otherShape,
                   PhysicsKit::TriggerStatus status) override
    {
        PhysicsManager::RecordedTrigger trigger;
        // Codes 1, 2 and 3 mean entered, left and still inside; ProcessRecordedReports turns them
        // back into messages. The record holds instance IDs, since either collider may be
        // destroyed before delivery.
        trigger.status = status == PhysicsKit::kTriggerEntered ? 1
                         : status == PhysicsKit::kTriggerLeft  ? 2
                                                               : 3;
        trigger.triggerCollider = InstanceIDOf(ShapeCollider(&triggerShape));
        trigger.otherCollider = InstanceIDOf(ShapeCollider(&otherShape));
        m_Manager.RecordTrigger(trigger);
    }

private:
    PhysicsManager& m_Manager;
};

// A broken joint loses its kit joint at once (the kit releases it); its delivery comes after the step.
class BrokenJointMessage : public PhysicsKit::JointBreakReport
{
public:
    explicit BrokenJointMessage(PhysicsManager& manager) : m_Manager(manager) {}
    bool OnJointBreak(float impulse, PhysicsKit::Joint& joint) override
    {
        Quelt::Joint* component = static_cast<Quelt::Joint*>(joint.GetUserData());
        // A kit joint without a component has nobody to tell, so nothing is recorded for it.
        if (!component)
            return true;
        component->KitJointBroke();
        m_Manager.RecordJointBreak(PhysicsManager::RecordedJointBreak{impulse, component->GetInstanceID()});
        return true;
    }

private:
    PhysicsManager& m_Manager;
};

// Fills one record for each reported pair while the kit steps. Pointers are stored beside their
// instance IDs, and ProcessRecordedReports renews the pointers from the IDs before it sends the
// record to a receiver.
class ContactMessage : public PhysicsKit::ContactReport
{
public:
    explicit ContactMessage(PhysicsManager& manager) : m_Manager(manager) {}
    PhysicsManager& GetManager() const { return m_Manager; }
    void OnContact(const PhysicsKit::ContactPair& pair, uint32_t events) override
    {
        // The record may be a reused one whose lists alone were cleared, so every other field has
        // to be written here. The reference holds until the next NextContactRecord call, which may
        // grow the vector.
        PhysicsManager::RecordedContact& record = m_Manager.NextContactRecord();
        Collision& collision = record.collision;
        collision.events = events;
        collision.flipped = false;
        for (int side = 0; side < 2; ++side)
        {
            PhysicsKit::Actor* actor = pair.actors[side];
            collision.rigidbodies[side] = actor ? static_cast<Rigidbody*>(actor->GetUserData()) : nullptr;
            // One collider stands for the whole side, that of the actor's first shape. The shapes
            // that really touched are found in the contact points below.
            collision.colliders[side] =
                actor && actor->GetShapeCount() > 0 ? ShapeCollider(actor->GetShape(0)) : nullptr;
            record.rigidbodyIDs[side] = InstanceIDOf(collision.rigidbodies[side]);
            record.colliderIDs[side] = InstanceIDOf(collision.colliders[side]);
        }
        collision.normalForceSum = pair.normalForceSum;
        collision.frictionForceSum = pair.frictionForceSum;
        // A missing or non-dynamic actor counts as standing still, so a body falling at (0, -3, 0)
        // onto a floor gives that same value as the relative velocity.
        const Vector3f first = pair.actors[0] && pair.actors[0]->IsDynamic()
                                   ? pair.actors[0]->GetLinearVelocity()
                                   : Vector3f::zero;
        const Vector3f second = pair.actors[1] && pair.actors[1]->IsDynamic()
                                    ? pair.actors[1]->GetLinearVelocity()
                                    : Vector3f::zero;
        // First minus second, stored once for both receivers: (2, 0, 0) against (-1, 0, 0) gives
        // (3, 0, 0). It is not negated for the second side, which is told by the flipped mark.
        collision.relativeVelocity = first - second;
        collision.contacts.reserve(pair.points.size());
        record.pointColliderIDs.reserve(pair.points.size());
        for (const PhysicsKit::ContactPoint& point : pair.points)
        {
            ContactPoint contact;
            contact.thisCollider = ShapeCollider(point.shapes[0]);
            contact.otherCollider = ShapeCollider(point.shapes[1]);
            contact.point = point.position;
            contact.normal = point.normal;
            collision.contacts.push_back(contact);
            // Kept in the same order as the contacts: delivery pairs entry i of both lists.
            record.pointColliderIDs.emplace_back(InstanceIDOf(contact.thisCollider),
                                                 InstanceIDOf(contact.otherCollider));
        }
    }

private:
    PhysicsManager& m_Manager;
};

// The scene holds bare pointers to these objects, so CleanupReports detaches them before
// destroying them.
std::unique_ptr<TriggerMessage> gTriggerReport;
std::unique_ptr<BrokenJointMessage> gJointBreakReport;
std::unique_ptr<ContactMessage> gContactReport;

bool IsLayerInRange(int layer)
{
    return layer >= 0 && layer < kLayerCount;
}

Rigidbody* ResolveRigidbody(int instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<Rigidbody*>(PPtrInstanceIDToObject(instanceID)) : nullptr;
}

// The receiver of one side: its body when it has one, else its collider.
Quelt::Component* SideReceiver(Rigidbody* body, Collider* collider)
{
    return body ? static_cast<Quelt::Component*>(body) : static_cast<Quelt::Component*>(collider);
}

// Rays: an infinite (or any huge) length is passed as the largest finite float; the kit clamps it
// to the scene's extent.
float RayDistance(float distance)
{
    // NaN takes this path too, as the test is for any value that is not finite.
    return std::isfinite(distance) ? distance : kLargestFloat;
}

// Scene material 0 without a default material asset.
void SetBuiltinDefaultMaterial()
{
    if (!gPhysicsScene)
        return;
    PhysicsKit::MaterialDescription description;
    description.dynamicFriction = 0.6f;
    description.staticFriction = 0.6f;
    gPhysicsScene->SetMaterial(0, description);
}

// Gives the turn made in dt seconds at a constant velocity in radians per second. For (0, pi, 0)
// over 0.5 s the half angle is pi/4, which gives (0, 0.707, 0, 0.707), a quarter turn about y.
Quaternionf AngularVelocityToQuaternion(const Vector3f& angularVelocity, float dt)
{
    const float length = Magnitude(angularVelocity);
    // Keeps the division by the length below away from zero; so slow a spin counts as no turn.
    if (length <= 1e-5f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float half = length * dt * 0.5f;
    const float s = std::sin(half) / length;
    return NormalizeSafe(
        Quaternionf(angularVelocity.x * s, angularVelocity.y * s, angularVelocity.z * s, std::cos(half)));
}

// A body's pose in one read of the kit: its position and its rotation read apart would each make the
// whole pose. The origin and no turn without a kit actor, as the position and rotation getters answer.
PhysicsKit::Pose BodyPose(const Rigidbody& body)
{
    const PhysicsKit::Actor* actor = body.GetActor();
    return actor ? actor->GetGlobalPose() : PhysicsKit::Pose();
}
} // namespace

PhysicsKit::SDK* GetDynamicsSDK()
{
    return gPhysicsSDK.get();
}

// Null before class set-up, after clean-up and when the SDK could not be created, so callers have
// to check it.
PhysicsKit::Scene* GetDynamicsScene()
{
    return gPhysicsScene;
}

PhysicsKit::Scene* GetInactiveDynamicsScene()
{
    return gInactivePhysicsScene;
}

PhysicsManager* GetPhysicsManagerIfExists()
{
    GameManager* manager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
    // The type is checked before the cast, so a context slot holding another kind of manager gives
    // null.
    return manager && manager->IsDerivedFrom(ClassID(PhysicsManager)) ? static_cast<PhysicsManager*>(manager)
                                                                      : nullptr;
}

// Sweeps multiply a direction by this length, and infinity times a zero component would be NaN:
// (0, 0, 1) times infinity has two NaN parts. Other lengths pass unchanged.
float SweepDistance(float distance)
{
    constexpr float kInfiniteSweepDistance = 1e6f;
    return distance == std::numeric_limits<float>::infinity() ? kInfiniteSweepDistance : distance;
}

RaycastHit NxToRaycastHit(const PhysicsKit::QueryHit& hit)
{
    RaycastHit out;
    out.point = hit.point;
    out.normal = hit.normal;
    // A hit without a face has a negative index, which becomes 0 because faceID is unsigned; face
    // 0 therefore does not prove that a triangle was hit.
    out.faceID = hit.faceIndex >= 0 ? static_cast<UInt32>(hit.faceIndex) : 0u;
    out.distance = hit.distance;
    out.uv = Vector2f(hit.u, hit.v);
    out.collider = ShapeCollider(hit.shape);
    return out;
}

// ---- class set-up ------------------------------------------------------------------------------------

void PhysicsManager::InitializeClass()
{
    gPhysicsSDK = PhysicsKit::CreateSDK();
    if (!gPhysicsSDK)
    {
        // Start-up goes on without physics: SDK and scene stay null, and the methods here that
        // need them test for that.
        QUELT_LOG("Couldn't load physics", kPhysicsSource, kLogModeError);
        return;
    }
    CreateDynamicsScene();
    CharacterController::CreateControllerManager();
}

void PhysicsManager::CleanupClass()
{
    if (!gPhysicsSDK)
        return;
    // Controllers' actors live in the scene: they go first.
    CharacterController::CleanupControllerManager();
    // Runs while the scene still exists, because the reports have to be detached from it.
    CleanupReports();
    if (gPhysicsScene)
        gPhysicsSDK->ReleaseScene(*gPhysicsScene);
    if (gInactivePhysicsScene)
        gPhysicsSDK->ReleaseScene(*gInactivePhysicsScene);
    gPhysicsScene = nullptr;
    gInactivePhysicsScene = nullptr;
    // Goes last, since both scenes are released through it.
    gPhysicsSDK.reset();
}

void PhysicsManager::CreateDynamicsScene()
{
    // Made once and kept: PhysicsRecreateScene calls this method again but replaces the active
    // scene alone.
    if (gInactivePhysicsScene == nullptr)
        gInactivePhysicsScene = gPhysicsSDK->CreateScene();
    gPhysicsScene = gPhysicsSDK->CreateScene();
    // A starting value; the manager's own gravity replaces it in AwakeFromLoad.
    gPhysicsScene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    for (uint16_t g1 = 0; g1 < 3; ++g1)
        for (uint16_t g2 = 0; g2 < 3; ++g2)
            gPhysicsScene->SetActorGroupPairFlags(g1, g2, kGroupFlags[g1] | kGroupFlags[g2]);
    // The order of the two creations fixes the indices 1 and 2. Both must come before any
    // PhysicMaterial creates its own, or an asset would take one of these numbers.
    PhysicsKit::MaterialDescription plain;
    gPhysicsScene->CreateMaterial(plain); // 1
    PhysicsKit::MaterialDescription frictionless;
    frictionless.flags = PhysicsKit::kMaterialNoFriction;
    gPhysicsScene->CreateMaterial(frictionless); // 2, for wheels
}

void PhysicsManager::CreateReports()
{
    // Called from the constructor, on awake and after a scene re-creation, so an earlier set is
    // detached and destroyed first. The scene must exist, as the pointer is used unchecked below.
    CleanupReports();
    gTriggerReport = std::make_unique<TriggerMessage>(*this);
    gContactReport = std::make_unique<ContactMessage>(*this);
    gPhysicsScene->SetTriggerReport(gTriggerReport.get());
    gPhysicsScene->SetContactReport(gContactReport.get());
    gJointBreakReport = std::make_unique<BrokenJointMessage>(*this);
    PhysicsKit::SetJointBreakReport(*gPhysicsScene, gJointBreakReport.get());
}

void PhysicsManager::CleanupReports()
{
    // Detaching comes before the resets, or the scene would keep pointers to destroyed reports.
    // Without a scene the reports are simply destroyed.
    if (gPhysicsScene)
    {
        gPhysicsScene->SetTriggerReport(nullptr);
        gPhysicsScene->SetContactReport(nullptr);
        PhysicsKit::SetJointBreakReport(*gPhysicsScene, nullptr);
    }
    gTriggerReport.reset();
    gJointBreakReport.reset();
    gContactReport.reset();
}

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Gravity(0.0f, -9.81f, 0.0f), m_RaycastsHitTriggers(true),
      m_TransformMessageEnabled(true), m_CachedDefaultMaterial(nullptr), m_SolverIterationCount(6),
      m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    // Without the SDK the manager still holds its settings, but has no reports and no list of
    // collider classes.
    if (!gPhysicsSDK)
        return;
    gPhysicsSDK->SetParameter(PhysicsKit::kSkinWidth, 0.01f);
    SetupDefaultMaterial();
    CreateReports();
    // Gathered once, so that switching the transform messages, which happens up to twice per
    // update, need not search the class tree.
    std::vector<SInt32> colliderClasses;
    Object::FindAllDerivedClasses(ClassID(Collider), colliderClasses, true);
    m_ColliderClassIDs.assign(colliderClasses.begin(), colliderClasses.end());
}

// A later manager may have installed its own reports in the meantime. All three are made together,
// so the contact report tells whose they are, and another manager's stay connected.
PhysicsManager::~PhysicsManager()
{
    // The reports point at this manager's lists.
    if (gContactReport && &gContactReport->GetManager() == this)
        CleanupReports();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Rows a file left out collide with everything, as a new matrix does.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    if (!gPhysicsSDK)
        return;
    // Loading writes the field directly and so bypasses the check in SetGravity.
    if (!IsFinite(m_Gravity))
    {
        QUELT_LOG("The physics gravity is not finite; using (0, -9.81, 0).", kPhysicsSource, kLogModeError,
                  GetInstanceID());
        m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    }
    gPhysicsScene->SetGravity(m_Gravity);
    SetupCollisionLayerMatrix();
    // The manager registered in the context takes over the reports and scene material 0; awaking
    // another instance leaves both as they are.
    if (GetPhysicsManagerIfExists() == this)
    {
        CreateReports();
        SetupDefaultMaterial();
    }
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (!gPhysicsSDK)
        return;
    SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    SetSolverIterationCount(6);
    gPhysicsSDK->SetParameter(PhysicsKit::kSkinWidth, 0.01f);
}

// ---- settings -------------------------------------------------------------------------------------------

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        QUELT_LOG("Physics.gravity refused: the value is not finite.", kPhysicsSource, kLogModeError);
        return;
    }
    m_Gravity = gravity;
    if (gPhysicsScene)
        gPhysicsScene->SetGravity(gravity);
}

// The kit keeps this threshold with the opposite sign: 2 is stored as -2 and read back as 2. The
// setter mirrors this.
float PhysicsManager::GetBounceThreshold() const
{
    return gPhysicsSDK ? -gPhysicsSDK->GetParameter(PhysicsKit::kBounceThreshold) : 0.0f;
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (gPhysicsSDK)
        gPhysicsSDK->SetParameter(PhysicsKit::kBounceThreshold, -threshold);
}

// The kit compares squares, so 0.15 is stored as 0.0225 and the root is taken on reading. The sign
// is lost on the way: -0.2 reads back as 0.2.
float PhysicsManager::GetSleepVelocity() const
{
    return gPhysicsSDK ? std::sqrt(gPhysicsSDK->GetParameter(PhysicsKit::kSleepLinearVelocitySquared)) : 0.0f;
}

void PhysicsManager::SetSleepVelocity(float velocity)
{
    if (gPhysicsSDK)
        gPhysicsSDK->SetParameter(PhysicsKit::kSleepLinearVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return gPhysicsSDK ? std::sqrt(gPhysicsSDK->GetParameter(PhysicsKit::kSleepAngularVelocitySquared))
                       : 0.0f;
}

// Squared for the kit in the same way as the linear sleep velocity.
void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    if (gPhysicsSDK)
        gPhysicsSDK->SetParameter(PhysicsKit::kSleepAngularVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return gPhysicsSDK ? gPhysicsSDK->GetParameter(PhysicsKit::kMaxAngularVelocity) : 0.0f;
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    if (gPhysicsSDK)
        gPhysicsSDK->SetParameter(PhysicsKit::kMaxAngularVelocity, velocity);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    // Read from the kit's skin width; without the SDK the answer is 1, where the getters above
    // give 0.
    return gPhysicsSDK ? gPhysicsSDK->GetParameter(PhysicsKit::kSkinWidth) : 1.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float skinWidth)
{
    if (gPhysicsSDK)
        gPhysicsSDK->SetParameter(PhysicsKit::kSkinWidth, skinWidth);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    // Keeps the count from 1 to 100: 0 becomes 1 and 500 becomes 100. The value is just stored
    // here and not sent to the kit.
    m_SolverIterationCount = std::clamp(count, 1, 100);
}

// ---- layers ---------------------------------------------------------------------------------------------

void PhysicsManager::SetupCollisionLayerMatrix()
{
    if (!gPhysicsScene)
        return;
    // Visits each pair once, with j starting at i. Bit j of row i decides, so for layers 3 and 8
    // it is bit 8 of row 3, and bit 3 of row 8 is not read; IgnoreCollision keeps the two equal.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            gPhysicsScene->SetGroupCollision(static_cast<uint16_t>(i), static_cast<uint16_t>(j),
                                             (m_LayerCollisionMatrix[i] >> j) & 1u);
}

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayerInRange(layer1) || !IsLayerInRange(layer2))
    {
        QUELT_LOG("layer numbers must be between 0 and " + std::to_string(kLayerCount), kPhysicsSource,
                  kLogModeError);
        return;
    }
    if (gPhysicsScene)
        gPhysicsScene->SetGroupCollision(static_cast<uint16_t>(layer1), static_cast<uint16_t>(layer2),
                                         !ignore);
    // Both rows change so that the matrix stays symmetric: for layers 2 and 5 it is bit 5 of row 2
    // and bit 2 of row 5. This happens without a scene too, and SetupCollisionLayerMatrix can
    // apply it later.
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreCollision(int layer1, int layer2) const
{
    if (!IsLayerInRange(layer1) || !IsLayerInRange(layer2))
    {
        QUELT_LOG("layer numbers must be between 0 and " + std::to_string(kLayerCount), kPhysicsSource,
                  kLogModeError);
        return false;
    }
    // With a scene the kit's state is the answer; the matrix stands in when there is none.
    if (!gPhysicsScene)
        return ((m_LayerCollisionMatrix[layer1] >> layer2) & 1u) == 0;
    return !gPhysicsScene->GetGroupCollision(static_cast<uint16_t>(layer1), static_cast<uint16_t>(layer2));
}

void PhysicsManager::IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore)
{
    PhysicsKit::Shape* shape1 = collider1.GetShape();
    PhysicsKit::Shape* shape2 = collider2.GetShape();
    // The pair is marked on the kit shapes themselves and nothing is kept in the manager, so both
    // shapes have to exist at the time of the call.
    if (!shape1 || !shape2 || !gPhysicsScene)
    {
        QUELT_LOG(
            "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision",
            kPhysicsSource, kLogModeError);
        return;
    }
    gPhysicsScene->SetShapePairIgnored(*shape1, *shape2, ignore);
}

// ---- materials ------------------------------------------------------------------------------------------

void PhysicsManager::SetupDefaultMaterial()
{
    // The cached value is what PhysicMaterial compares itself with to learn whether its changes
    // also belong in scene material 0.
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (!gPhysicsScene)
        return;
    if (m_CachedDefaultMaterial)
    {
        // Copies the asset's kit material, so an asset that has none yet leaves material 0 alone;
        // its own AwakeFromLoad makes the copy once it has one.
        m_CachedDefaultMaterial->CopyMaterialToDefault();
        return;
    }
    SetBuiltinDefaultMaterial();
}

void PhysicsManager::DefaultMaterialDestroyed()
{
    // Cleared first, so that nothing compares itself with or copies from the dying material.
    // m_DefaultMaterial itself is left as it is.
    m_CachedDefaultMaterial = nullptr;
    SetBuiltinDefaultMaterial();
}

// ---- body lists -----------------------------------------------------------------------------------------

void PhysicsManager::AddBody(int depth, SortedBodyNode& node)
{
    // Depth 62 is the last with a slot of its own. Deeper bodies share slot 63, so a body at depth
    // 70 lands beside one at depth 63 and their order is no longer assured.
    if (depth > 62)
    {
        QUELT_LOG("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange",
                  kPhysicsSource, kLogModeError);
        depth = kSortedDepthCount - 1;
    }
    m_SortedBodies[std::max(depth, 0)].push_back(node);
}

// Switches the transform-changed message for the collider classes. It is off while simulated poses
// are written to transforms, so colliders do not react to moves that came from the kit. Each
// switching off needs its switching on, or colliders would miss later moves.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    MessageHandler& handler = Quelt::GameObject::GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
    m_TransformMessageEnabled = enabled;
}

// ---- step hooks -----------------------------------------------------------------------------------------

void PhysicsManager::PhysicsFixedUpdate()
{
    if (!gPhysicsScene)
        return;
    // Has to come before Simulate: these poses are where PhysicsDynamicUpdate starts blending, and
    // the kit's pose after the step is where it ends. Clearing the mark lets a body that was left
    // out since the last step be drawn again.
    for (InterpolationInfo& info : m_InterpolatedBodies)
    {
        info.disabled = 0;
        if (info.body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            const PhysicsKit::Pose pose = BodyPose(*info.body);
            info.position = pose.position;
            info.rotation = pose.rotation;
        }
    }

    TimeManager* time = GetTimeManager();
    // Without a time manager the step is 0.02 s, or 50 steps a second.
    const float step = time ? time->GetFixedDeltaTime() : 0.02f;
    gPhysicsScene->Simulate(step);

    // Sleeping bodies keep their poses: with none awake there is nothing to write back, and the
    // colliders' transform messages are not switched off and on for nothing.
    if (gPhysicsScene->GetAwakeBodyCountAfterSimulate() != 0)
    {
        SetTransformMessageEnabled(false);
        // Goes from shallow to deep, because writing a parent's transform moves its children: a
        // nested body's own pose has to be written after its parent's.
        for (int depth = 0; depth < kSortedDepthCount; ++depth)
        {
            for (SortedBodyNode& node : m_SortedBodies[depth])
            {
                Rigidbody& body = *node.GetData();
                PhysicsKit::Actor* actor = body.GetActor();
                if (!actor || actor->IsSleeping() || body.GetPoseFromTransform())
                    continue;
                const PhysicsKit::Pose pose = actor->GetGlobalPose();
                if (Transform* transform = body.QueryComponent<Transform>())
                    transform->SetPositionAndRotationSafe(pose.position, pose.rotation);
            }
        }
        // Back on before the reports are delivered, so that a move made by a script in its
        // reaction reaches the colliders.
        SetTransformMessageEnabled(true);
    }

    // Delivered after the step, when scripts may change the scene again; during the reports the
    // kit must not be changed.
    ProcessRecordedReports();
}

// Hands out records from a pool whose used part is counted apart from its size. With five stored
// and three in use the fourth is reused, and its cleared lists keep their memory.
PhysicsManager::RecordedContact& PhysicsManager::NextContactRecord()
{
    if (m_RecordedContactCount == m_RecordedContacts.size())
        m_RecordedContacts.emplace_back();
    RecordedContact& record = m_RecordedContacts[m_RecordedContactCount++];
    record.collision.contacts.clear();
    record.pointColliderIDs.clear();
    return record;
}

void PhysicsManager::ProcessRecordedReports()
{
    // Holds off immediate destruction while messages run, so that an object whose message is being
    // handled is not deleted under it.
    SetDisableImmediateDestruction(true);

    // Records are moved out first: a script's reaction may step nothing, but it may add components
    // whose creation reads the lists' owner.
    std::vector<RecordedTrigger> triggers;
    triggers.swap(m_RecordedTriggers);
    for (const RecordedTrigger& record : triggers)
    {
        Collider* trigger = Collider::FromInstanceID(record.triggerCollider);
        Collider* other = Collider::FromInstanceID(record.otherCollider);
        // Either collider may have been destroyed since the step, and then neither side gets a
        // message.
        if (!trigger || !other)
            continue;
        const MessageIdentifier& message = record.status == 1   ? kEnterTrigger
                                           : record.status == 2 ? kExitTrigger
                                                                : kStayTrigger;
        trigger->SendMessage(message, static_cast<Object*>(other), ClassID(Collider));
        // The first message may have removed the other side's shape, but both objects live on.
        other = Collider::FromInstanceID(record.otherCollider);
        trigger = Collider::FromInstanceID(record.triggerCollider);
        if (!trigger || !other)
            continue;
        // Read after the first message, whose reaction may have changed the body. The trigger's
        // message went to its collider, while the other side's goes to its body if it has one.
        Rigidbody* otherBody = other->GetRigidbody();
        Quelt::Component* receiver = SideReceiver(otherBody, other);
        receiver->SendMessage(message, static_cast<Object*>(trigger), ClassID(Collider));
    }
    // The storage goes back for the next step unless a reaction recorded anew meanwhile.
    if (m_RecordedTriggers.empty())
    {
        triggers.clear();
        triggers.swap(m_RecordedTriggers);
    }

    std::vector<RecordedContact> contacts;
    contacts.swap(m_RecordedContacts);
    // The vector can be longer than the used part: with eight records stored and three used the
    // loop visits three, and the rest are left from earlier steps. Zeroing the count now lets
    // reactions record into the fresh list from its start.
    const size_t contactCount = std::exchange(m_RecordedContactCount, 0);
    for (size_t recordIndex = 0; recordIndex < contactCount; ++recordIndex)
    {
        RecordedContact& record = contacts[recordIndex];
        Collision& collision = record.collision;
        // Resolve every reference again: a record never reaches a destroyed object.
        bool alive = true;
        for (int side = 0; side < 2; ++side)
        {
            collision.rigidbodies[side] = ResolveRigidbody(record.rigidbodyIDs[side]);
            collision.colliders[side] = Collider::FromInstanceID(record.colliderIDs[side]);
            // A side that had a body needs it still, even if its collider lives. A side whose body
            // survives but whose collider is gone is still delivered, with a null collider.
            if (record.rigidbodyIDs[side] != 0 && collision.rigidbodies[side] == nullptr)
                alive = false;
            if (collision.rigidbodies[side] == nullptr && collision.colliders[side] == nullptr)
                alive = false;
        }
        if (!alive)
            continue;
        // A point's collider may come out null here, since the test above covers the two sides and
        // not the single points.
        for (size_t i = 0; i < collision.contacts.size(); ++i)
        {
            collision.contacts[i].thisCollider = Collider::FromInstanceID(record.pointColliderIDs[i].first);
            collision.contacts[i].otherCollider = Collider::FromInstanceID(record.pointColliderIDs[i].second);
        }
        // The two arrays run in parallel and set the order. A record with several bits sends
        // several messages: a pair that both started and ended within it sends enter and then
        // exit.
        const MessageIdentifier* messages[3] = {&kEnterContact, &kExitContact, &kStayContact};
        const uint32_t bits[3] = {PhysicsKit::kContactStarted, PhysicsKit::kContactEnded,
                                  PhysicsKit::kContactTouching};
        for (int m = 0; m < 3; ++m)
        {
            if ((collision.events & bits[m]) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Looked up again for every message, because the reaction to the one before may
                // have destroyed this receiver.
                Rigidbody* body = ResolveRigidbody(record.rigidbodyIDs[side]);
                Collider* collider = Collider::FromInstanceID(record.colliderIDs[side]);
                Quelt::Component* receiver = SideReceiver(body, collider);
                if (!receiver)
                    continue;
                // Both sides receive the same record, so this mark is set anew for each receiver
                // to tell it which side it is.
                collision.flipped = side == 1;
                receiver->SendMessage(*messages[m], &collision, kMessageCollisionRecord);
            }
        }
    }
    // Put back without clearing, unlike the other lists, so that the records keep the memory of
    // their inner lists; the count is already 0.
    if (m_RecordedContacts.empty())
        contacts.swap(m_RecordedContacts);

    std::vector<RecordedJointBreak> breaks;
    breaks.swap(m_RecordedJointBreaks);
    for (const RecordedJointBreak& record : breaks)
    {
        Quelt::Joint* joint = dynamic_pptr_cast<Quelt::Joint*>(PPtrInstanceIDToObject(record.joint));
        if (joint && joint->IsActive())
            joint->SendMessage(kJointBreak, record.impulse, kMessageFloat);
        // Looked up again, because the message may have removed the joint. One that was inactive
        // got no message but is destroyed all the same.
        joint = dynamic_pptr_cast<Quelt::Joint*>(PPtrInstanceIDToObject(record.joint));
        if (joint && joint->GetGameObjectPtr())
        {
            // The broken joint goes before any script runs again.
            SetDisableImmediateDestruction(false);
            // The hold on immediate destruction is lifted for this call alone and is back before
            // the next joint's message.
            DestroyObjectHighLevel(joint);
            SetDisableImmediateDestruction(true);
        }
    }
    if (m_RecordedJointBreaks.empty())
    {
        breaks.clear();
        breaks.swap(m_RecordedJointBreaks);
    }

    SetDisableImmediateDestruction(false);
}

void PhysicsManager::PhysicsDynamicUpdate()
{
    if (!gPhysicsScene)
        return;
    TimeManager* time = GetTimeManager();
    if (!time)
        return;
    // Sleeping and just teleported bodies are not drawn between steps: with nothing else listed the
    // colliders' transform messages are not switched off and on for nothing.
    const auto drawnBetweenSteps = [](const InterpolationInfo& info)
    { return !info.disabled && !info.body->IsSleeping(); };
    if (std::none_of(m_InterpolatedBodies.begin(), m_InterpolatedBodies.end(), drawnBetweenSteps))
        return;
    SetTransformMessageEnabled(false);
    // In double: a float of the game time loses the fraction after a few hours of play.
    const double elapsed = time->GetDynamicRecord().currentTime - time->GetFixedRecord().currentTime;
    const double fixedStep = time->GetFixedDeltaTime();
    // The share of the current step that has passed: 0.005 s after the last fixed time with a step
    // of 0.02 s gives 0.25. The limits keep the blend between the two poses, and a step of zero
    // shows the newest pose.
    const double fraction = fixedStep > 0.0 ? std::clamp(elapsed / fixedStep, 0.0, 1.0) : 1.0;
    for (InterpolationInfo& info : m_InterpolatedBodies)
    {
        Rigidbody& body = *info.body;
        if (!drawnBetweenSteps(info))
            continue;
        Transform* transform = body.QueryComponent<Transform>();
        if (!transform)
            continue;
        const Rigidbody::Interpolation mode = body.GetInterpolation();
        // Blends from the pose before the last step to the one after it, so the body is shown up
        // to one step late but does not overshoot.
        if (mode == Rigidbody::kInterpolate)
        {
            const float a = static_cast<float>(fraction);
            const PhysicsKit::Pose pose = BodyPose(body);
            transform->SetPositionAndRotationSafe(Lerp(info.position, pose.position, a),
                                                  Slerp(info.rotation, pose.rotation, a));
        }
        else if (mode == Rigidbody::kExtrapolate)
        {
            // Uses the seconds passed and not the limited fraction: at 4 units a second, 0.005 s
            // puts the body 0.02 ahead of its simulated pose.
            const float t = static_cast<float>(elapsed);
            const PhysicsKit::Pose pose = BodyPose(body);
            // The turn stands on the left of the product, so it is applied about world axes after
            // the body's present rotation.
            transform->SetPositionAndRotationSafe(pose.position + body.GetVelocity() * t,
                                                  AngularVelocityToQuaternion(body.GetAngularVelocity(), t) *
                                                      pose.rotation);
        }
    }
    SetTransformMessageEnabled(true);
}

// Takes back what PhysicsDynamicUpdate drew and gives the transforms the simulated poses again. No
// notification is sent, since the kit already holds these poses. Sleeping bodies are left out here
// as they are there.
void PhysicsManager::PhysicsResetInterpolatedTransformPosition()
{
    for (InterpolationInfo& info : m_InterpolatedBodies)
    {
        Rigidbody& body = *info.body;
        if (body.IsSleeping())
            continue;
        if (Transform* transform = body.QueryComponent<Transform>())
        {
            const PhysicsKit::Pose pose = BodyPose(body);
            transform->SetPositionAndRotationSafeWithoutNotification(pose.position, pose.rotation);
        }
    }
}

void PhysicsManager::PhysicsRefreshWhenPaused()
{
    // A zero step refreshes bounds and pairs; the kit reports nothing for it.
    if (gPhysicsScene)
        gPhysicsScene->Simulate(0.0f);
}

void PhysicsManager::PhysicsRecreateScene()
{
    if (!gPhysicsSDK || !gPhysicsScene)
        return;
    // Releasing the scene would take its actors and shapes along while components still point at
    // them, so a scene in use is kept.
    if (gPhysicsScene->GetActorCount() != 0 || gPhysicsScene->GetStaticShapeCount() != 0)
        return;
    std::vector<Object*> materials;
    Object::FindObjectsOfType(ClassID(PhysicMaterial), &materials);
    // Fixes the order in which the materials are created again, so that their kit indices do not
    // depend on the order of the search.
    std::sort(materials.begin(), materials.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // An index from the old scene would make AwakeFromLoad overwrite that number in the new scene,
    // where it may not exist, instead of creating a material.
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ForgetKitMaterial();
    // The reports have to leave the old scene before it is released.
    CleanupReports();
    gPhysicsSDK->ReleaseScene(*gPhysicsScene);
    gPhysicsScene = nullptr;
    CreateDynamicsScene();
    CreateReports();
    // Materials awake before the manager, whose SetupDefaultMaterial copies from the default
    // asset's kit material and needs it to exist in the new scene.
    for (Object* material : materials)
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    BuildSettings* build = GetBuildSettings();
    // Content with an older version keeps the continuous collision parameters as they are.
    if (build && build->GetIntVersion() >= GetNumericVersion("2.7a1"))
    {
        gPhysicsSDK->SetParameter(PhysicsKit::kContinuousCollision, 1.0f);
        gPhysicsSDK->SetParameter(PhysicsKit::kContinuousCollisionEpsilon, 0.01f);
    }
}

bool PhysicsManager::PhysicsRaycastTest(const Ray& ray, float distance, int mask)
{
    return RaycastTest(ray, distance, mask);
}

// ---- queries --------------------------------------------------------------------------------------------

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int mask)
{
    PhysicsKit::QueryHit kitHit;
    if (!gPhysicsScene ||
        !gPhysicsScene->RaycastClosest(ray.GetOrigin(), ray.GetDirection(), RayDistance(distance),
                                       static_cast<uint32_t>(mask), kitHit))
        return false;
    // Written on success alone, so after a miss the caller's hit still holds what it held before.
    hit = NxToRaycastHit(kitHit);
    return true;
}

// Answers yes or no from any hit, without finding the nearest or filling in a RaycastHit.
bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int mask)
{
    return gPhysicsScene && gPhysicsScene->RaycastAny(ray.GetOrigin(), ray.GetDirection(),
                                                      RayDistance(distance), static_cast<uint32_t>(mask));
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int mask)
{
    // The list is a member that the next call clears and fills again, so a caller that needs the
    // hits for longer has to copy them. CapsuleCastAll and OverlapSphere work the same way.
    m_RaycastAllHits.clear();
    if (!gPhysicsScene)
        return m_RaycastAllHits;
    std::vector<PhysicsKit::QueryHit> hits;
    gPhysicsScene->RaycastAll(ray.GetOrigin(), ray.GetDirection(), RayDistance(distance),
                              static_cast<uint32_t>(mask), hits);
    for (const PhysicsKit::QueryHit& hit : hits)
        m_RaycastAllHits.push_back(NxToRaycastHit(hit));
    return m_RaycastAllHits;
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                 const Vector3f& direction, float distance, RaycastHit& hit, int mask)
{
    if (!gPhysicsScene)
        return false;
    const float length = SweepDistance(distance);
    PhysicsKit::QueryHit kitHit;
    const PhysicsKit::Capsule capsule{point1, point2, radius};
    // The kit takes one motion vector, direction times length, and answers with the number of
    // hits; the single slot is enough for this query.
    if (gPhysicsScene->SweepCapsule(capsule, direction * length,
                                    PhysicsKit::kSweepStatic | PhysicsKit::kSweepDynamic,
                                    static_cast<uint32_t>(mask), &kitHit, 1) == 0)
        return false;
    hit = NxToRaycastHit(kitHit);
    // Replaces the converted distance by the travelled share: a fraction of 0.25 over a length of
    // 20 gives 5. This is a true distance if the direction has length 1.
    hit.distance = kitHit.fraction * length;
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                              float radius, const Vector3f& direction,
                                                              float distance, int mask)
{
    m_CapsuleCastAllHits.clear();
    if (!gPhysicsScene)
        return m_CapsuleCastAllHits;
    const float length = SweepDistance(distance);
    // A fixed buffer, so one call returns at most kMaxSweepHits hits.
    PhysicsKit::QueryHit hits[PhysicsKit::kMaxSweepHits];
    const PhysicsKit::Capsule capsule{point1, point2, radius};
    const size_t count = gPhysicsScene->SweepCapsule(
        capsule, direction * length,
        PhysicsKit::kSweepStatic | PhysicsKit::kSweepDynamic | PhysicsKit::kSweepAllHits,
        static_cast<uint32_t>(mask), hits, PhysicsKit::kMaxSweepHits);
    for (size_t i = 0; i < count; ++i)
    {
        m_CapsuleCastAllHits.push_back(NxToRaycastHit(hits[i]));
        m_CapsuleCastAllHits.back().distance = hits[i].fraction * length;
    }
    return m_CapsuleCastAllHits;
}

bool PhysicsManager::SphereTest(const Vector3f& centre, float radius, int mask)
{
    return gPhysicsScene &&
           gPhysicsScene->CheckSphere(PhysicsKit::Sphere{centre, radius}, static_cast<uint32_t>(mask));
}

bool PhysicsManager::CapsuleTest(const Vector3f& point1, const Vector3f& point2, float radius, int mask)
{
    return gPhysicsScene && gPhysicsScene->CheckCapsule(PhysicsKit::Capsule{point1, point2, radius},
                                                        static_cast<uint32_t>(mask));
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int mask)
{
    m_OverlapSphereColliders.clear();
    if (!gPhysicsScene)
        return m_OverlapSphereColliders;
    std::vector<PhysicsKit::Shape*> shapes;
    gPhysicsScene->OverlapSphere(PhysicsKit::Sphere{centre, radius}, static_cast<uint32_t>(mask), shapes);
    // Shapes without a linked collider are left out, and a collider is listed once for each of its
    // shapes that the kit returns.
    for (PhysicsKit::Shape* shape : shapes)
        if (Collider* collider = ShapeCollider(shape))
            m_OverlapSphereColliders.push_back(collider);
    return m_OverlapSphereColliders;
}

void PhysicsManager::PhysicsUpdateCharacterControllers()
{
    CharacterController::UpdateControllers();
}

Vector2f PhysicsManager::CalculateRaycastTexcoord(const Collider* collider, const Vector2f& uv,
                                                  const Vector3f&, UInt32 triangle, int set)
{
    // Triangles and texture coordinates come from a mesh collider's mesh; another kind of
    // collider, or null, gives (0, 0).
    const MeshCollider* meshCollider = dynamic_cast<const MeshCollider*>(collider);
    const Mesh* mesh = meshCollider ? static_cast<const Mesh*>(meshCollider->GetSharedMesh()) : nullptr;
    UInt32 corners[3];
    if (!mesh || !mesh->ExtractTriangle(triangle, corners))
        return Vector2f(0.0f, 0.0f);
    // The second set is used when asked for and present; otherwise the first set answers.
    const Mesh::UVs& coordinates = set == 1 && !mesh->GetUV1().empty() ? mesh->GetUV1() : mesh->GetUV();
    // A file's coordinates may be fewer than its vertices: such a triangle has none.
    if (coordinates.empty() || corners[0] >= coordinates.size() || corners[1] >= coordinates.size() ||
        corners[2] >= coordinates.size())
        return Vector2f(0.0f, 0.0f);
    // uv holds the hit's weights for corners 1 and 2, and corner 0 gets the rest: (0.25, 0.5)
    // weighs the three corners 0.25, 0.25 and 0.5.
    return coordinates[corners[0]] * (1.0f - uv.x - uv.y) + coordinates[corners[1]] * uv.x +
           coordinates[corners[2]] * uv.y;
}
