/*
 * Binds a game object's body to a physics kit actor that lives either in the simulated scene or in
 * the inactive one, and moves it between them as the object is activated and deactivated. Create
 * builds the actor from the stored fields or from the body saved off the old actor, and
 * CleanupInternal tears it down together with its colliders' shapes. Once an actor exists it is
 * the authority: setters with a field write both, while getters read the actor. Without one,
 * values that have no field are dropped and their getters give neutral answers. Poses flow from
 * the transform through FetchPoseFromTransform and TransformChanged, and m_PoseFromTransform
 * records whether a kinematic pose came from there.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Dynamics/LoadedValues.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

// The class has an InitializeClass step, which hooks the transform message before instances need
// it.
IMPLEMENT_CLASS_HAS_INIT(Rigidbody)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
const char* const kRigidbodySource = "Runtime/Dynamics/Rigidbody";
constexpr float kWakeCounter = 0.4f;

// Logs the refusal of a script-facing value; answers true when refused.
bool Refused(bool bad, const char* what, int instanceID)
{
    if (bad)
        QUELT_LOG(std::string("Rigidbody.") + what + " refused: the value is not finite or out of range.",
                  kRigidbodySource, kLogModeError, instanceID);
    return bad;
}

// One buffer serves every body, so a SweepTestAll result lasts only until the next SweepTestAll on
// any body. Being static, it also keeps its capacity between calls.
std::vector<RaycastHit>& SweepHits()
{
    static std::vector<RaycastHit> s_Hits;
    return s_Hits;
}
} // namespace

// No actor is made here; that waits for Create. The values match those Reset restores, and
// m_ImplicitTensor starts true so that mass properties follow the shapes until a caller sets them
// by hand.
Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Quelt::Component(allocator, mode), m_SortedNode(this), m_Actor(nullptr), m_Mass(1.0f), m_Drag(0.0f),
      m_AngularDrag(0.05f), m_InSimulatedScene(false), m_ImplicitTensor(true), m_UseGravity(true),
      m_IsKinematic(false), m_Constraints(0), m_CollisionDetection(kDiscrete),
      m_AppliedCollisionDetection(kDiscrete), m_Interpolate(kNoInterpolation), m_PoseFromTransform(0),
      m_InterpolationInfo(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // The colliders lose their shapes but are not rebuilt, since the body they would be rebuilt
    // for is going away.
    CleanupInternal(false);
}

void Rigidbody::InitializeClass()
{
    // The changed-transform mask arrives as a plain int, which is why TransformChanged takes one
    // and decodes the bits itself.
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Rigidbody), kTransformChanged,
        &MessageCallbackWithData<Rigidbody, int, &Rigidbody::TransformChanged>, kMessagePlainValue);
}

// ---- life cycle -----------------------------------------------------------------------------------------

void Rigidbody::Create(bool active)
{
    // Nothing to do when the actor is already in the wanted scene, so repeated calls such as
    // Create(false) on an inactive body are cheap and leave its shapes alone.
    if (m_Actor && m_InSimulatedScene == active)
        return;
    // Without a scene to move to, the function leaves before touching the existing actor, so a
    // failed move never destroys the body.
    PhysicsKit::Scene* scene = active ? GetDynamicsScene() : GetInactiveDynamicsScene();
    if (!scene)
        return;
    PhysicsKit::BodyDescription body;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    body.solverIterationCount = manager ? manager->GetSolverIterationCount() : 6;
    PhysicsKit::ActorDescription actor;
    if (Transform* transform = QueryComponent<Transform>())
        transform->GetPositionAndRotation(actor.globalPose.position, actor.globalPose.rotation);
    // Moving between scenes means releasing the actor and creating another. Its live state has to
    // be saved first, because CleanupInternal releases the actor; the stored fields are
    // deliberately not read here, as the actor's values take precedence.
    if (m_Actor)
    {
        m_Actor->SaveBody(body);
        CleanupInternal(true);
    }
    else
    {
        // A first actor has no shapes yet to derive inertia from, so it starts with a unit tensor
        // and the stored mass.
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.flags = 0;
        if (!m_UseGravity)
            body.flags |= PhysicsKit::kBodyDisableGravity;
        if (m_IsKinematic)
            body.flags |= PhysicsKit::kBodyKinematic;
        // The constraint bits have the same values as the kit's freeze flags and are copied
        // without translation. GetConstraints and SetConstraints rely on the same match.
        body.flags |= static_cast<uint32_t>(m_Constraints & kConstraintsMask);
    }
    actor.body = &body;
    actor.userData = this;
    m_Actor = scene->CreateActor(actor);
    // Stays false when the kit could not create the actor, which keeps the body out of
    // interpolation and the sorted list.
    m_InSimulatedScene = active && m_Actor;
    // The contact group belongs to the actor, so a new one must be given it again from the game
    // object's current messages.
    if (m_Actor && active && GetGameObjectPtr())
        SupportedMessagesDidChange(static_cast<int>(GetGameObject().GetSupportedMessages()));
    UpdateInterpolationNode();
}

void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor)
    {
        // The colliders are gathered before any is cleaned up, because Cleanup can change the
        // shape list that the loop indexes. The list is also needed after the actor is gone, to
        // rebuild them. Shapes without user data are skipped.
        std::vector<Collider*> colliders;
        colliders.reserve(m_Actor->GetShapeCount());
        for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
            if (Collider* collider = static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()))
                colliders.push_back(collider);
        for (Collider* collider : colliders)
            collider->Cleanup();
        PhysicsKit::Actor* actor = m_Actor;
        // Cleared before the release so that code reached from here on, RecreateCollider included,
        // finds a body without an actor and not a dangling pointer.
        m_Actor = nullptr;
        actor->GetScene().ReleaseActor(*actor);
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateCollider(this);
    }
    m_InSimulatedScene = false;
    delete m_InterpolationInfo;
    m_InterpolationInfo = nullptr;
    // With no shapes left there is nothing for a mode change to rebuild, so the stored mode counts
    // as applied.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_SortedNode.RemoveFromList();
}

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // What a file holds passes the setters' checks before the kit sees it.
    CheckLoadedValue(m_Mass, std::isfinite(m_Mass) && m_Mass > 0.0f, 1.0f, *this, "mass");
    CheckLoadedValue(m_Drag, std::isfinite(m_Drag) && m_Drag >= 0.0f, 0.0f, *this, "drag");
    CheckLoadedValue(m_AngularDrag, std::isfinite(m_AngularDrag) && m_AngularDrag >= 0.0f, 0.05f, *this,
                     "angularDrag");
    const bool active = IsActive();
    // Comes after the loaded values are checked, since a first actor takes them directly, and
    // before the setters and the pose fetch, which need the actor.
    Create(active);
    // Create leaves an existing actor's values standing, or carries them to its successor, so
    // fields that were just changed in memory would not reach it. The setters push them over. A
    // disk load skips this step.
    if ((mode & kDidLoadFromDisk) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    // Must follow SetIsKinematic, which zeroes m_PoseFromTransform; for a kinematic actor the
    // fetch raises it to 1 again.
    if (active)
        FetchPoseFromTransform();
    if (!m_IsKinematic)
        m_PoseFromTransform = 0;
    // On activation the colliders are told to rebuild, after Create, so that they meet the actor
    // in its new scene.
    if ((mode & kActivateAwakeFromLoad) != 0)
        if (Transform* transform = QueryComponent<Transform>())
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    UpdateSortedBody();
}

void Rigidbody::Deactivate(Quelt::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // A deactivated body keeps its actor, moved to the inactive scene with its saved state. When
    // the whole game object is being destroyed the move would be wasted, as the destructor
    // releases the actor.
    if (operation != Quelt::kDeactivateForGameObjectDestroy)
        Create(false);
    m_SortedNode.RemoveFromList();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters are used so that the kit changes along with the fields. Without
    // one the fields are written directly, including the applied detection mode, which
    // SetCollisionDetectionMode compares against.
    if (m_Actor)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(kDiscrete);
    }
    else
    {
        m_Mass = 1.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_UseGravity = true;
        m_CollisionDetection = kDiscrete;
        m_AppliedCollisionDetection = kDiscrete;
    }
    m_Interpolate = kNoInterpolation;
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // The interpolation record exists only while interpolation is chosen, the body is simulated
    // and there is a manager. Any of these failing deletes it, so the function can be called after
    // every change to them.
    if (m_Interpolate == kNoInterpolation || !m_InSimulatedScene || !manager)
    {
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        return;
    }
    if (m_InterpolationInfo)
        return;
    m_InterpolationInfo = new InterpolationInfo();
    m_InterpolationInfo->body = this;
    // Starts disabled, because a new record has no earlier step to blend from.
    m_InterpolationInfo->disabled = 1;
    manager->AddInterpolatedBody(*m_InterpolationInfo);
}

void Rigidbody::UpdateSortedBody()
{
    // Removed first in every case, so a body is never listed twice and one that left the simulated
    // scene drops out. The rest are filed by transform depth, 0 without a transform.
    m_SortedNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!m_InSimulatedScene || !manager)
        return;
    Transform* transform = QueryComponent<Transform>();
    manager->AddBody(transform ? GetTransformDepth(*transform) : 0, m_SortedNode);
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (!m_Actor)
        return;
    // Stay outranks enter and exit: an object that listens to both gets group 2, one that listens
    // only to enter and exit gets 1, and one that listens to neither gets 0.
    const uint16_t group = (mask & Quelt::kHasCollisionStay)        ? 2
                           : (mask & Quelt::kHasCollisionEnterExit) ? 1
                                                                    : 0;
    m_Actor->SetGroup(group);
}

void Rigidbody::UpdateMassDistribution()
{
    // A centre of mass or tensor set by hand clears m_ImplicitTensor, and from then on this leaves
    // the mass properties as the caller made them.
    if (!m_ImplicitTensor || !m_Actor)
        return;
    // Looks for one shape that can carry mass, meaning neither a trigger nor a raycast or wheel
    // collider. The first one found is enough, since the kit then spreads m_Mass over the shapes
    // itself; density 0 with a mass asks for that total.
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        PhysicsKit::Shape* shape = m_Actor->GetShape(i);
        const Object* collider = static_cast<const Collider*>(shape->GetUserData());
        if ((shape->GetFlags() & PhysicsKit::kShapeTrigger) == 0 &&
            !(collider && (collider->IsDerivedFrom(ClassID(RaycastCollider)) ||
                           collider->IsDerivedFrom(ClassID(WheelCollider)))))
        {
            m_Actor->UpdateMassFromShapes(0.0f, m_Mass);
            return;
        }
    }
    // No shape carries mass, for example on a body with only triggers, so the mass is set directly
    // with its centre at the body's origin and a unit tensor.
    m_Actor->SetMass(m_Mass);
    m_Actor->SetMassLocalPosition(Vector3f::zero);
    m_Actor->SetMassSpaceInertia(Vector3f(1.0f, 1.0f, 1.0f));
}

void Rigidbody::UpdateMassFromShapesKeepingMass()
{
    // Takes the total from the actor and not from m_Mass, and unlike UpdateMassDistribution does
    // not look at m_ImplicitTensor.
    if (m_Actor)
        m_Actor->UpdateMassFromShapes(0.0f, m_Actor->GetMass());
}

void Rigidbody::FetchPoseFromTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (!m_Actor || !transform)
        return;
    PhysicsKit::Pose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // A kinematic actor also has a move target. Setting the pose alone would leave an older target
    // in force, so both get the same pose.
    m_Actor->SetGlobalPose(pose);
    if (IsKinematicActor())
    {
        m_Actor->MoveGlobalPose(pose);
        m_PoseFromTransform = 1;
    }
}

void Rigidbody::TransformChanged(int mask)
{
    if (!m_Actor)
        return;
    const bool kinematic = IsKinematicActor();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // While the manager has transform messages switched off, an awake dynamic body ignores them,
    // its pose being the simulation's to decide. Kinematic and sleeping bodies still follow their
    // transform.
    if (manager && !manager->GetTransformMessageEnabled() && !kinematic && !m_Actor->IsSleeping())
        return;
    Transform* transform = QueryComponent<Transform>();
    if (!transform)
        return;
    // A scale change takes the full pose path even when neither the position nor the rotation bit
    // is set. The three flags exclude one another, and a mask with none of the bits ends the call.
    const bool both = (mask & (Transform::kPositionChanged | Transform::kRotationChanged)) ==
                          (Transform::kPositionChanged | Transform::kRotationChanged) ||
                      (mask & Transform::kScaleChanged);
    const bool rotationOnly = !both && (mask & Transform::kRotationChanged);
    const bool positionOnly = !both && !rotationOnly && (mask & Transform::kPositionChanged);
    if (!both && !rotationOnly && !positionOnly)
        return;
    PhysicsKit::Pose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // A kinematic body moved by animation is not teleported: it gets only the move target below,
    // so the kit sees motion from the old pose to the new one. Other changes set the pose as well
    // as the target.
    const bool setPose = !kinematic || (mask & Transform::kChangedByAnimation) == 0;
    if (setPose)
    {
        if (both)
            m_Actor->SetGlobalPose(pose);
        else if (rotationOnly)
            m_Actor->SetGlobalRotation(pose.rotation);
        else
            m_Actor->SetGlobalPosition(pose.position);
    }
    if (kinematic)
    {
        if (both)
            m_Actor->MoveGlobalPose(pose);
        else if (rotationOnly)
            m_Actor->MoveGlobalRotation(pose.rotation);
        else
            m_Actor->MoveGlobalPosition(pose.position);
        m_PoseFromTransform = 1;
    }
    else
        DisableInterpolationUntilNextStep();
}

bool Rigidbody::IsKinematicActor() const
{
    return m_Actor && m_Actor->ReadBodyFlag(PhysicsKit::kBodyKinematic);
}

void Rigidbody::DisableInterpolationUntilNextStep()
{
    if (m_InterpolationInfo)
        m_InterpolationInfo->disabled = 1;
}

// ---- properties -----------------------------------------------------------------------------------------

float Rigidbody::GetMass() const
{
    return m_Actor ? m_Actor->GetMass() : m_Mass;
}

void Rigidbody::SetMass(float mass)
{
    if (Refused(!std::isfinite(mass) || mass <= 0.0f, "mass", GetInstanceID()))
        return;
    m_Mass = mass;
    if (!m_Actor)
        return;
    // A new mass also changes the inertia, so it is worked out again from the shapes, unless the
    // caller fixed the mass properties, in which case only the mass itself changes.
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else
        m_Actor->SetMass(mass);
}

float Rigidbody::GetDrag() const
{
    return m_Actor ? m_Actor->GetLinearDamping() : m_Drag;
}

void Rigidbody::SetDrag(float drag)
{
    if (Refused(!std::isfinite(drag) || drag < 0.0f, "drag", GetInstanceID()))
        return;
    m_Drag = drag;
    if (m_Actor)
        m_Actor->SetLinearDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor ? m_Actor->GetAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (Refused(!std::isfinite(drag) || drag < 0.0f, "angularDrag", GetInstanceID()))
        return;
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->SetAngularDamping(drag);
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor ? !m_Actor->ReadBodyFlag(PhysicsKit::kBodyDisableGravity) : m_UseGravity;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (!m_Actor)
        return;
    if (use)
    {
        m_Actor->ClearBodyFlag(PhysicsKit::kBodyDisableGravity);
        // A sleeping body would otherwise hang in place after gravity is switched on. Switching it
        // off needs no wake.
        m_Actor->WakeUp(kWakeCounter);
    }
    else
        m_Actor->RaiseBodyFlag(PhysicsKit::kBodyDisableGravity);
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor ? IsKinematicActor() : m_IsKinematic;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->RaiseBodyFlag(PhysicsKit::kBodyKinematic);
        else
            m_Actor->ClearBodyFlag(PhysicsKit::kBodyKinematic);
    }
    // The pose mark is dropped because it describes a kinematic pose taken from the transform, and
    // the body's kind has just been set.
    UpdateInterpolationNode();
    m_PoseFromTransform = 0;
}

int Rigidbody::GetConstraints() const
{
    if (!m_Actor)
        return m_Constraints;
    int constraints = 0;
    // Rebuilds the mask from the actor's flags, testing 2, 4, 8, 16, 32 and 64 in turn. An actor
    // with flags 2 and 16 raised gives 18.
    for (int bit = 2; bit <= 64; bit <<= 1)
        if (m_Actor->ReadBodyFlag(static_cast<uint32_t>(bit)))
            constraints |= bit;
    return constraints;
}

void Rigidbody::SetConstraints(int constraints)
{
    m_Constraints = constraints & kConstraintsMask;
    if (!m_Actor)
        return;
    // All freeze flags are cleared before the wanted ones are raised, as raising alone could never
    // lift a constraint. With 0 the body ends up free.
    m_Actor->ClearBodyFlag(PhysicsKit::kBodyFreezeMask);
    m_Actor->RaiseBodyFlag(static_cast<uint32_t>(m_Constraints));
}

bool Rigidbody::GetFreezeRotation() const
{
    // True only when every rotation axis is frozen; one or two axes do not count.
    return (GetConstraints() & kFreezeRotation) == kFreezeRotation;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // 0x8F clears bits 16, 32 and 64 and keeps the position bits: 126, everything frozen, becomes
    // 14.
    SetConstraints(freeze ? (GetConstraints() | kFreezeRotation) : (GetConstraints() & 0x8F));
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetection mode)
{
    // Compared with the applied mode and not with m_CollisionDetection, which loading may already
    // have overwritten. AwakeFromLoad depends on this to notice a changed mode when it passes the
    // field to its own setter.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (!m_Actor)
        return;
    // Colliders make their continuous collision skeleton when they are created, so a new mode
    // reaches them only through ReCreate. They are copied out first because ReCreate replaces the
    // shapes being walked.
    std::vector<Collider*> colliders;
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (Collider* collider = static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(Interpolation interpolation)
{
    m_Interpolate = interpolation;
    UpdateInterpolationNode();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor ? m_Actor->GetMassLocalPose().position : Vector3f::zero;
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!m_Actor || Refused(!IsFinite(centre), "centerOfMass", GetInstanceID()))
        return;
    m_Actor->SetMassLocalPosition(centre);
    // From here on UpdateMassDistribution leaves the mass properties alone, or the next SetMass
    // would overwrite this centre.
    m_ImplicitTensor = false;
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor ? m_Actor->GetMassGlobalPosition() : Vector3f::zero;
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor ? m_Actor->GetMassSpaceInertia() : Vector3f::zero;
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (!m_Actor || Refused(!IsFinite(tensor), "inertiaTensor", GetInstanceID()))
        return;
    m_ImplicitTensor = false;
    m_Actor->SetMassSpaceInertia(tensor);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor ? m_Actor->GetMassLocalPose().rotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!m_Actor || Refused(!IsFinite(rotation), "inertiaTensorRotation", GetInstanceID()))
        return;
    m_ImplicitTensor = false;
    // Normalized because callers may pass a quaternion that is not of unit length, while a
    // rotation has to be one.
    m_Actor->SetMassLocalRotation(NormalizeSafe(rotation));
}

void Rigidbody::SetDensity(float density)
{
    // The reverse of the other mass updates: a density with mass 0 lets the shapes' volume decide
    // the total.
    if (m_Actor && !Refused(!std::isfinite(density) || density <= 0.0f, "density", GetInstanceID()))
        m_Actor->UpdateMassFromShapes(density, 0.0f);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor ? m_Actor->GetLinearVelocity() : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetLinearVelocity(velocity); // the kit refuses non-finite values with its log line
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? m_Actor->GetAngularVelocity() : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetAngularVelocity(velocity);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor ? m_Actor->GetMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetMaxAngularVelocity(velocity);
}

float Rigidbody::GetSleepVelocity() const
{
    return m_Actor ? m_Actor->GetSleepLinearVelocity() : 0.0f;
}

void Rigidbody::SetSleepVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetSleepLinearVelocity(velocity);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor ? m_Actor->GetSleepAngularVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetSleepAngularVelocity(velocity);
}

int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor ? m_Actor->GetSolverIterationCount() : 0;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor)
        m_Actor->SetSolverIterationCount(count);
}

bool Rigidbody::GetDetectCollisions() const
{
    // The kit flag says the opposite of the property, so it is inverted here and in the setter.
    // Without an actor the answer is true.
    return m_Actor ? !m_Actor->ReadFlag(PhysicsKit::kActorDisableCollision) : true;
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (!m_Actor)
        return;
    if (detect)
        m_Actor->ClearFlag(PhysicsKit::kActorDisableCollision);
    else
        m_Actor->RaiseFlag(PhysicsKit::kActorDisableCollision);
}

bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor && m_Actor->ReadFlag(PhysicsKit::kActorConeFriction);
}

void Rigidbody::SetUseConeFriction(bool use)
{
    if (!m_Actor)
        return;
    if (use)
        m_Actor->RaiseFlag(PhysicsKit::kActorConeFriction);
    else
        m_Actor->ClearFlag(PhysicsKit::kActorConeFriction);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor ? m_Actor->IsSleeping() : false;
}

void Rigidbody::Sleep()
{
    if (m_Actor)
        m_Actor->PutToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor)
        m_Actor->WakeUp(kWakeCounter);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor ? m_Actor->GetPointVelocity(worldPoint) : Vector3f::zero;
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor ? m_Actor->GetLocalPointVelocity(localPoint) : Vector3f::zero;
}

// ---- pose -----------------------------------------------------------------------------------------------

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor ? m_Actor->GetGlobalPose().position : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? m_Actor->GetGlobalPose().rotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!m_Actor || Refused(!IsFinite(position), "position", GetInstanceID()))
        return;
    if (IsKinematicActor())
    {
        // Pose and target are both set, otherwise a target left by an earlier MovePosition would
        // pull the body away again. The pose no longer comes from the transform, hence the 0.
        m_Actor->SetGlobalPosition(position);
        m_Actor->MoveGlobalPosition(position);
        m_PoseFromTransform = 0;
    }
    else
    {
        // Interpolation is paused so that the jump is not drawn as a smooth slide from the old
        // place.
        DisableInterpolationUntilNextStep();
        m_Actor->SetGlobalPosition(position);
    }
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!m_Actor || Refused(!IsFinite(rotation), "rotation", GetInstanceID()))
        return;
    const Quaternionf unit = NormalizeSafe(rotation);
    if (IsKinematicActor())
    {
        m_Actor->SetGlobalRotation(unit);
        m_Actor->MoveGlobalRotation(unit);
        m_PoseFromTransform = 0;
    }
    else
    {
        DisableInterpolationUntilNextStep();
        m_Actor->SetGlobalRotation(unit);
    }
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!m_Actor || Refused(!IsFinite(position), "MovePosition", GetInstanceID()))
        return;
    if (IsKinematicActor())
    {
        // Only the target is set, so a kinematic body travels there and does not jump as with
        // SetPosition. A dynamic body is placed at once, with interpolation left running.
        m_Actor->MoveGlobalPosition(position);
        m_PoseFromTransform = 0;
    }
    else
        m_Actor->SetGlobalPosition(position);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!m_Actor || Refused(!IsFinite(rotation), "MoveRotation", GetInstanceID()))
        return;
    const Quaternionf unit = NormalizeSafe(rotation);
    if (IsKinematicActor())
    {
        m_Actor->MoveGlobalRotation(unit);
        m_PoseFromTransform = 0;
    }
    else
        m_Actor->SetGlobalRotation(unit);
}

// ---- forces ---------------------------------------------------------------------------------------------

namespace
{
bool IsForceMode(int mode)
{
    // Takes an int because a mode may come from a caller as any number; the range check relies on
    // the modes being consecutive.
    return mode >= PhysicsKit::kForceModeForce && mode <= PhysicsKit::kForceModeAcceleration;
}
} // namespace

void Rigidbody::AddForce(const Vector3f& force, PhysicsKit::ForceMode mode)
{
    // The force calls share these conditions in this order: without an actor or on a kinematic
    // body they do nothing and log nothing, and a bad mode is logged only for a body that could
    // have taken the force.
    if (m_Actor && !IsKinematicActor() && !Refused(!IsForceMode(mode), "AddForce mode", GetInstanceID()))
        m_Actor->AddForce(force, mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, PhysicsKit::ForceMode mode)
{
    if (m_Actor && !IsKinematicActor() &&
        !Refused(!IsForceMode(mode), "AddRelativeForce mode", GetInstanceID()))
        m_Actor->AddLocalForce(force, mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, PhysicsKit::ForceMode mode)
{
    if (m_Actor && !IsKinematicActor() && !Refused(!IsForceMode(mode), "AddTorque mode", GetInstanceID()))
        m_Actor->AddTorque(torque, mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, PhysicsKit::ForceMode mode)
{
    if (m_Actor && !IsKinematicActor() &&
        !Refused(!IsForceMode(mode), "AddRelativeTorque mode", GetInstanceID()))
        m_Actor->AddLocalTorque(torque, mode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position,
                                   PhysicsKit::ForceMode mode)
{
    if (m_Actor && !IsKinematicActor() &&
        !Refused(!IsForceMode(mode), "AddForceAtPosition mode", GetInstanceID()))
        m_Actor->AddForceAtPosition(force, position, mode, true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  PhysicsKit::ForceMode mode)
{
    if (!m_Actor || IsKinematicActor())
        return;
    // An upwards modifier lowers the point the push comes from, which tilts the push upwards. With
    // the blast at height 2 and a modifier of 3, it comes from height -1.
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    Vector3f closest;
    float sqrDistance;
    // The distance for the falloff is measured from the real blast position. The second query
    // below replaces only the point of application and leaves this distance as it is.
    ClosestPointOnBounds(position, closest, sqrDistance);
    if (upwardsModifier != 0.0f)
    {
        float ignored;
        ClosestPointOnBounds(lowered, closest, ignored);
    }
    // Falls linearly from full force at the bounds to none at the radius. With radius 10 and a
    // squared distance of 16 the factor is 1 - 4/10 = 0.6, so a force of 500 pushes with 300. A
    // radius of nearly 0 means no falloff.
    const float falloff =
        radius > 1e-5f ? 1.0f - std::clamp(std::sqrt(sqrDistance) / radius, 0.0f, 1.0f) : 1.0f;
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    // When the lowered centre coincides with the closest point there is no direction to normalize,
    // so the push goes straight up.
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    AddForceAtPosition(direction * (force * falloff), closest, mode);
}

// ---- queries --------------------------------------------------------------------------------------------

void Rigidbody::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    // Without an actor the caller gets its own position back at an infinite distance.
    sqrDistance = std::numeric_limits<float>::infinity();
    point = position;
    if (!m_Actor)
        return;
    // A body without shapes is treated as a point at its centre of mass.
    if (m_Actor->GetShapeCount() == 0)
    {
        point = m_Actor->GetMassGlobalPosition();
        sqrDistance = SqrMagnitude(point - position);
        return;
    }
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        Vector3f minimum, maximum;
        m_Actor->GetShape(i)->GetWorldBounds(minimum, maximum);
        Vector3f candidate;
        float candidateDistance;
        // The box is built from centre and half size: bounds from 1 to 5 on an axis give centre 3
        // and extent 2. As these are world-aligned bounds, the result can lie off the actual
        // surface.
        CalculateClosestPoint(position, AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f),
                              candidate, candidateDistance);
        // Starting from infinity, the first finite candidate is taken, and on a tie the earlier
        // shape stays.
        if (candidateDistance < sqrDistance)
        {
            sqrDistance = candidateDistance;
            point = candidate;
        }
    }
}

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit) const
{
    if (!m_Actor)
        return false;
    // The same length scales the sweep and turns the hit's fraction back into a distance: 0.25 of
    // 20 is 5. The direction is used as given, so this is a world distance for a unit vector. On a
    // miss, hit is left untouched.
    const float length = SweepDistance(distance);
    PhysicsKit::QueryHit kitHit;
    if (m_Actor->LinearSweep(direction * length, PhysicsKit::kSweepStatic | PhysicsKit::kSweepDynamic,
                             0xFFFFFFFFu, &kitHit, 1) == 0)
        return false;
    hit = NxToRaycastHit(kitHit);
    hit.distance = kitHit.fraction * length;
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance) const
{
    std::vector<RaycastHit>& hits = SweepHits();
    // Cleared before the actor check, so a body without an actor returns an empty list and not the
    // previous caller's hits.
    hits.clear();
    if (!m_Actor)
        return hits;
    const float length = SweepDistance(distance);
    PhysicsKit::QueryHit kitHits[PhysicsKit::kMaxSweepHits];
    // At most kMaxSweepHits hits come back, in the order the kit reports them; no sorting is done
    // here.
    const size_t count = m_Actor->LinearSweep(
        direction * length, PhysicsKit::kSweepStatic | PhysicsKit::kSweepDynamic | PhysicsKit::kSweepAllHits,
        0xFFFFFFFFu, kitHits, PhysicsKit::kMaxSweepHits);
    for (size_t i = 0; i < count; ++i)
    {
        hits.push_back(NxToRaycastHit(kitHits[i]));
        hits.back().distance = kitHits[i].fraction * length;
    }
    return hits;
}
