/*
 * Moves a kit capsule for each character and keeps the game object's transform in step with it.
 * Create builds the kit controller from the scaled sizes; later setters push a value into it or
 * build it again. Move runs the kit's move, during which one shared report collects the shapes
 * met, then delivers those hits as messages and writes the new position to the transform.
 * SimpleMove adds gravity on top of Move, and UpdateControllers puts the transforms at the
 * filtered positions. The manager, the report and the list of live controllers are shared, so
 * CreateControllerManager has to run before a Create can succeed.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

IMPLEMENT_CLASS(CharacterController)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
const char* const kControllerSource = "Runtime/Dynamics/CharacterController";
constexpr int kGrounded = 0x4;

// One shape met during a move, kept by instance ID until the move's delivery resolves it.
struct RecordedControllerColliderHit
{
    // An ID rather than a pointer, so that delivery looks the collider up again and can skip one
    // that no longer resolves.
    int collider = 0;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// One instance serves the controllers of all components: Create hands its address to the kit, and
// Move empties it before the kit's move and takes the records out after it.
class ControllerHitReport final : public PhysicsKit::ControllerHitReport
{
public:
    void OnShapeHit(const PhysicsKit::ControllerHit& hit) override
    {
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->GetUserData());
        // The user data is the `this` that Create stored. Hits are dropped here when nothing on
        // the game object handles the message, so such a move has nothing to deliver.
        if (!controller || !controller->GetGameObjectPtr() ||
            !controller->GetGameObject().WillHandleMessage(kControllerColliderHit))
            return;
        Collider* collider = static_cast<Collider*>(hit.shape->GetUserData());
        if (!collider)
            return;
        records.push_back(RecordedControllerColliderHit{collider->GetInstanceID(), hit.point, hit.normal,
                                                        hit.direction, hit.length});
    }

    std::vector<RecordedControllerColliderHit> records;
};

std::unique_ptr<PhysicsKit::ControllerManager> gControllerManager;
// Holds just the components that have a kit controller: Create links the node, Cleanup unlinks it.
// UpdateControllers relies on this when it uses m_Controller without a null check.
List<ListNode<CharacterController>> gControllers;
ControllerHitReport gControllerHitReport;
CharacterControllerHooks gCharacterControllerHooks;

// Where the transform goes so that the capsule centre sits at `centre`.
Vector3f TransformPositionFor(const Transform& transform, const Vector3f& localCentre, const Vector3f& centre)
{
    // The difference in brackets is the centre's world offset, with rotation and scale applied.
    // With the transform at (10, 0, 0), scale 2 and local centre (0, 1, 0), the offset is (0, 2,
    // 0), so a capsule centre at (12, 2, 0) puts the transform at (12, 0, 0).
    return centre - (transform.TransformPoint(localCentre) - transform.GetPosition());
}
} // namespace

void SetCharacterControllerHooks(const CharacterControllerHooks& hooks)
{
    gCharacterControllerHooks = hooks;
}

const CharacterControllerHooks& GetCharacterControllerHooks()
{
    return gCharacterControllerHooks;
}

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Controller(nullptr), m_MinMoveDistance(0.0f), m_SkinWidth(0.08f),
      m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_Height(2.0f), m_Radius(0.3f), m_Center(0.0f, 0.0f, 0.0f),
      m_DetectCollisions(true), m_VerticalSpeed(0.0f), m_Velocity(0.0f, 0.0f, 0.0f),
      m_SimpleMoveVelocity(0.0f, 0.0f, 0.0f), m_LastCollisionFlags(0), m_ControllerNode(this)
{
}

CharacterController::~CharacterController()
{
    // The kit controller holds `this` as user data, so it has to be released before the object is
    // gone.
    CharacterController::Cleanup();
    m_ControllerNode.RemoveFromList();
}

bool CharacterController::Refused(bool bad, const char* what) const
{
    // Takes the failing condition, not the passing one: true means the caller must return without
    // storing the value.
    return RefusedNotFinite(bad, what, kControllerSource, GetInstanceID());
}

// ---- life cycle -----------------------------------------------------------------------------------------

void CharacterController::Reset()
{
    Super::Reset();
    // The constructor's defaults, written straight to the fields; no setter runs, so these lines
    // tell a live kit controller nothing.
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::SmartReset()
{
    AABB bounds;
    Quelt::GameObject* owner = GetGameObjectPtr();
    if (owner && CalculateLocalAABB(*owner, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // The radius reaches the box's farther positive side in x or z, and the height is twice
        // the distance from the local origin to the box's top. Centre (0, 1, 0) with extent (0.5,
        // 1, 0.25) gives radius 0.5 and height 4.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loaded data does not pass through the setters, so it is checked here, before Create reads
    // it. Height and radius need only be finite because GetGlobalExtents clamps them; a negative
    // step offset or skin width would make Create give up.
    CheckLoadedValue(m_Height, std::isfinite(m_Height), 2.0f, *this, "height");
    CheckLoadedValue(m_Radius, std::isfinite(m_Radius), 0.3f, *this, "radius");
    CheckLoadedValue(m_SlopeLimit, std::isfinite(m_SlopeLimit), 45.0f, *this, "slopeLimit");
    CheckLoadedValue(m_StepOffset, std::isfinite(m_StepOffset) && m_StepOffset >= 0.0f, 0.3f, *this,
                     "stepOffset");
    CheckLoadedValue(m_SkinWidth, std::isfinite(m_SkinWidth) && m_SkinWidth >= 0.0f, 0.08f, *this,
                     "skinWidth");
    CheckLoadedValue(m_MinMoveDistance, std::isfinite(m_MinMoveDistance), 0.0f, *this, "minMoveDistance");
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    if (IsActive())
        Create(nullptr);
    // The collider's own awakening would create a shape again when this one was refused; a controller
    // keeps its construction material and trigger flag.
    Quelt::Component::AwakeFromLoad(mode);
}

void CharacterController::GetGlobalExtents(float& radius, float& height) const
{
    Transform* transform = QueryComponent<Transform>();
    const Vector3f lossy = transform ? transform->GetWorldScaleLossy() : Vector3f::one;
    // Mirrored transforms have negative scale, and sizes need its magnitude.
    const Vector3f s(std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z));
    const float h = std::max(std::fabs(m_Height * s.y), kMinColliderSize);
    // The capsule stays round, so the wider of the two horizontal scales wins. Height 2 and radius
    // 0.3 under scale (1, 2, 1) give h = 4 and r = 0.3, hence a kit height of 4 - 0.6 = 3.4. When
    // the caps use up the whole height, the minimum size is left between them.
    const float r = m_Radius * std::max(s.x, s.z);
    height = std::max(h - 2.0f * r, kMinColliderSize);
    radius = std::max(r, kMinColliderSize);
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform ? transform->TransformPoint(m_Center) : m_Center;
}

void CharacterController::Create(const Rigidbody*)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (!gControllerManager || !scene || !GetGameObjectPtr())
        return;
    // Comes after the guard above, so a call without a scene or manager leaves an existing
    // controller in place. Past this point the old one is gone even if the new one cannot be made.
    CharacterController::Cleanup();
    // Written as a negated >= so that NaN is refused too: every comparison with NaN is false.
    if (!(m_SkinWidth >= 0.0f) || !(m_StepOffset >= 0.0f))
    {
        QUELT_LOG("CharacterController has a negative skin width or step offset: no controller is made.",
                  kControllerSource, kLogModeError, GetInstanceID());
        return;
    }
    PhysicsKit::ControllerDescription description;
    // The kit takes the cosine of the limit: 45 degrees becomes about 0.707 and 60 becomes 0.5.
    // Beyond 90 degrees the cosine turns negative and is held at 0.
    description.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * kPI / 180.0f));
    description.skinWidth = m_SkinWidth;
    description.stepOffset = m_StepOffset;
    description.report = &gControllerHitReport;
    description.userData = this;
    description.group = static_cast<uint16_t>(GetGameObject().GetLayer());
    GetGlobalExtents(description.radius, description.height);
    // The kit position is the capsule's centre, not the transform's origin; Move and
    // UpdateControllers convert back with TransformPositionFor.
    description.position = GetWorldCenterPosition();
    m_Controller = gControllerManager->CreateController(*scene, description);
    if (!m_Controller)
    {
        QUELT_LOG("CharacterController could not be made: a size or the position is not usable.",
                  kControllerSource, kLogModeError, GetInstanceID());
        return;
    }
    ++m_Creations;
    PhysicsKit::Actor& actor = m_Controller->GetActor();
    m_Shape = actor.GetShape(0);
    m_Shape->SetUserData(this);
    m_Shape->SetGroup(static_cast<uint16_t>(GetGameObject().GetLayer()));
    // A new controller knows nothing of an earlier SetDetectCollisions, so the stored choice is
    // applied again.
    m_Controller->SetCollision(m_DetectCollisions);
    m_ControllerNode.RemoveFromList();
    gControllers.push_back(m_ControllerNode);
    SupportedMessagesDidChange(static_cast<int>(GetGameObject().GetSupportedMessages()));
}

void CharacterController::Cleanup()
{
    // Can be called repeatedly: the pointer is cleared below, so a second call releases nothing.
    if (m_Controller && gControllerManager)
        gControllerManager->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ControllerNode.RemoveFromList();
}

void CharacterController::ScaleChanged()
{
    if (!m_Controller)
        return;
    float radius, height;
    // Resizes the live controller in place. SetHeight and SetRadius end here too, so a size change
    // does not count as a new creation.
    GetGlobalExtents(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (!m_Controller)
        return;
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
    if (mask & Transform::kPositionChanged)
    {
        // A position set from outside is a jump: the capsule is placed there directly and the fall
        // starts afresh. Move writes the transform without notification and UpdateControllers
        // turns the message off, since otherwise their own writes would clear the vertical speed
        // that SimpleMove builds up.
        m_Controller->SetPosition(GetWorldCenterPosition());
        m_VerticalSpeed = 0.0f;
    }
}

// ---- moves ----------------------------------------------------------------------------------------------

int CharacterController::Move(const Vector3f& motion)
{
    if (!m_Controller)
        return 0;
    if (Refused(!IsFinite(motion), "CharacterController.Move"))
        return 0;
    const Vector3f before = m_Controller->GetPosition();
    // All layers collide unless the game object's layer has a row in the collision matrix; the
    // range check keeps an odd layer number from indexing outside it.
    uint32_t mask = ~0u;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    const int layer = GetGameObject().GetLayer();
    if (manager && layer >= 0 && static_cast<size_t>(layer) < manager->GetLayerCollisionMatrix().size())
        mask = manager->GetLayerCollisionMatrix()[layer];
    gControllerHitReport.records.clear();
    const int flags = static_cast<int>(m_Controller->Move(motion, mask, m_MinMoveDistance));
    // What the kit really covered, not what was asked: a motion of (1, 0, 0) stopped by a wall
    // after 0.4 gives (0.4, 0, 0). Taken before delivery because a handler may shift the
    // controller.
    const Vector3f moved = m_Controller->GetPosition() - before;
    // A count rather than the pointer, since a new controller could get the old one's address.
    const unsigned creations = m_Creations;

    // Delivered from a copy: a handler may move this or another controller again.
    std::vector<RecordedControllerColliderHit> records;
    records.swap(gControllerHitReport.records);
    if (!records.empty())
    {
        // Held for the whole loop, as the handlers run while this object is still in use; the
        // matching call after the loop must always be reached.
        SetDisableImmediateDestruction(true);
        for (const RecordedControllerColliderHit& record : records)
        {
            Collider* collider = Collider::FromInstanceID(record.collider);
            // Checked again for each record, because the handler of the one before may have
            // removed either object.
            if (!collider || !GetGameObjectPtr())
                continue;
            ControllerColliderHitData hit;
            hit.controller = this;
            hit.collider = collider;
            hit.point = record.point;
            hit.normal = record.normal;
            hit.moveDirection = record.moveDirection;
            hit.moveLength = record.moveLength;
            _MonoObject* managed = gCharacterControllerHooks.makeControllerColliderHit
                                       ? gCharacterControllerHooks.makeControllerColliderHit(hit)
                                       : nullptr;
            SendMessage(kControllerColliderHit, managed, kMessageManagedObject);
        }
        SetDisableImmediateDestruction(false);
    }

    // Stored after delivery, so a handler that asks IsGrounded does not yet see this move's flags,
    // and this move's flags replace those of a move made inside a handler.
    m_LastCollisionFlags = flags;
    if ((flags & kGrounded) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    // A handler may have deactivated the game object, taking the controller with it.
    if (!m_Controller)
        return flags;
    // A handler that made the controller again (a new centre or slope limit) put it where the move
    // began, the transform not yet moved: the new one takes the move's displacement too.
    const bool remade = m_Creations != creations;
    // With a move of (0.4, 0, 0) from (0, 1, 0), a controller made again at (0, 1, 0) goes on to
    // (0.4, 1, 0).
    if (remade)
        m_Controller->SetPosition(m_Controller->GetPosition() + moved);
    const Vector3f after = m_Controller->GetPosition();
    TimeManager* time = GetTimeManager();
    // A new centre shifts the remade controller, and after - before would count that shift as
    // speed, so the move's own displacement is used. A displacement of 0.1 at an inverse delta
    // time of 50 gives 5 units per second.
    m_Velocity = (remade ? moved : after - before) * (time ? time->GetInverseDeltaTime() : 0.0f);
    if (Transform* transform = QueryComponent<Transform>())
        transform->SetPositionWithoutNotification(TransformPositionFor(*transform, m_Center, after));
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    if (Refused(!IsFinite(speed), "CharacterController.SimpleMove"))
        return IsGrounded();
    TimeManager* time = GetTimeManager();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    const Vector3f gravity = manager ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    // Gravity adds up from call to call: at -9.81 and a step of 0.02 the speed is -0.1962, then
    // -0.3924 while falling. On the ground Move sets it back to 0, so each call still presses down
    // a little and meets the floor again.
    m_VerticalSpeed += dt * gravity.y;
    Vector3f velocity;
    // Reads the flags of the last move. Grounded, the caller steers and speed.y is ignored; in the
    // air, the horizontal velocity of the last grounded call is kept.
    if (IsGrounded())
    {
        velocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_SimpleMoveVelocity = velocity;
    }
    else
        velocity = Vector3f(m_SimpleMoveVelocity.x, m_VerticalSpeed, m_SimpleMoveVelocity.z);
    Move(velocity * dt);
    return IsGrounded();
}

// ---- settings -------------------------------------------------------------------------------------------

void CharacterController::SetHeight(float height)
{
    if (Refused(!std::isfinite(height), "CharacterController.height"))
        return;
    m_Height = height;
    ScaleChanged();
}

void CharacterController::SetRadius(float radius)
{
    if (Refused(!std::isfinite(radius), "CharacterController.radius"))
        return;
    m_Radius = radius;
    ScaleChanged();
}

void CharacterController::SetCenter(const Vector3f& centre)
{
    if (Refused(!IsFinite(centre), "CharacterController.center"))
        return;
    m_Center = centre;
    // Create places the capsule at the new centre. Without a live controller the value is just
    // stored, which keeps an inactive component from gaining one.
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    if (Refused(!std::isfinite(degrees), "CharacterController.slopeLimit"))
        return;
    m_SlopeLimit = degrees;
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    // Negative offsets are refused here because the next Create would make no controller from
    // them.
    if (Refused(!std::isfinite(offset), "CharacterController.stepOffset") ||
        RefusedNegative(offset < 0.0f, "CharacterController.stepOffset", kControllerSource, GetInstanceID()))
        return;
    m_StepOffset = offset;
    if (m_Controller)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller)
        m_Controller->SetCollision(detect);
}

// ---- the controller manager -----------------------------------------------------------------------------

void CharacterController::CreateControllerManager()
{
    // A repeated call keeps the existing manager, and with it the controllers it made.
    if (!gControllerManager)
        gControllerManager = PhysicsKit::CreateControllerManager();
}

void CharacterController::CleanupControllerManager()
{
    // Components that outlive the manager must not release their controllers through it.
    while (!gControllers.empty())
    {
        // Takes the front node each time, since unlinking it shortens the list.
        CharacterController& controller = *gControllers.front().GetData();
        controller.m_Controller = nullptr;
        controller.m_Shape = nullptr;
        controller.m_ControllerNode.RemoveFromList();
    }
    gControllerManager.reset();
}

void CharacterController::UpdateControllers()
{
    if (!gControllerManager)
        return;
    MessageHandler& handler = Quelt::GameObject::GetMessageHandler();
    // Off for this class alone, so other components still hear of the change. Left on, each
    // SetPosition below would come back through TransformChanged, move the controller to its
    // filtered position and clear its vertical speed.
    handler.SetMessageEnabled(ClassID(CharacterController), kTransformChanged.messageID, false);
    gControllerManager->UpdateControllers();
    for (ListNode<CharacterController>& node : gControllers)
    {
        CharacterController& controller = *node.GetData();
        if (Transform* transform = controller.QueryComponent<Transform>())
            transform->SetPosition(TransformPositionFor(*transform, controller.m_Center,
                                                        controller.m_Controller->GetFilteredPosition()));
    }
    // Has to follow the loop on every path, or later outside moves of a transform would not reach
    // its controller.
    handler.SetMessageEnabled(ClassID(CharacterController), kTransformChanged.messageID, true);
}
