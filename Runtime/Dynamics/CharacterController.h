// Runtime/Dynamics/CharacterController.h
// `CharacterController` (class 143, a Collider): an upright capsule that scripts move with explicit
// displacements. Each owns one kit controller (Platform/Physics/PhysicsKit.h, "Character
// controllers") while its game object is active; the controller's kinematic actor carries the capsule,
// which is the collider's shape, so rays, bodies and triggers see the character as a collider without
// a rigid body. A move sends "OnControllerColliderHit" to the game object for every shape met (once
// per shape and pass), after the kit's move and with immediate destruction forbidden.
//
// Sizes are stored unscaled and scaled by the transform's lossy world scale; the capsule never turns.
// A negative skin width or step offset leaves the component without a controller (one log line); a
// motion that is not finite is refused with a log line. Main thread only.
#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

namespace PhysicsKit
{
class Controller;
}

struct _MonoObject;

class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE(CharacterController)
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);
    ~CharacterController() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // World-space motion; answers the collision flags (0x1 sides, 0x2 above, 0x4 below), 0 without a
    // controller.
    int Move(const Vector3f& motion);
    // Speed in units per second along x and z; gravity accumulates in the vertical speed. Answers
    // whether the move ended grounded.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_LastCollisionFlags & 0x4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_LastCollisionFlags; }

    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);

    Vector3f GetWorldCenterPosition() const;
    // The kit radius and the kit height (between the cap centres), each at least 0.00001.
    void GetGlobalExtents(float& radius, float& height) const;

    // The process-wide controller manager, made and released by the physics manager's class set-up.
    static void CreateControllerManager();
    static void CleanupControllerManager();
    // Once per frame after the scripts' Update: every transform to its controller's shown position.
    static void UpdateControllers();

private:
    bool Refused(bool bad, const char* what) const;

    PhysicsKit::Controller* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_SimpleMoveVelocity;
    int m_LastCollisionFlags;
    ListNode<CharacterController> m_ControllerNode;
    unsigned m_Creations = 0; // kit controllers made, so a move can tell that a handler made a new one
};

// What the scripting API makes of one hit before it reaches "OnControllerColliderHit".
struct ControllerColliderHitData
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// Filled by the scripting API's installer (InstallScriptingApiHooks).
struct CharacterControllerHooks
{
    // The managed ControllerColliderHit of a hit.
    _MonoObject* (*makeControllerColliderHit)(const ControllerColliderHitData& hit) = nullptr;
};
void SetCharacterControllerHooks(const CharacterControllerHooks& hooks);
const CharacterControllerHooks& GetCharacterControllerHooks();

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's material and trigger flag are not part of a controller's data.
    Quelt::Component::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Height, "m_Height", kSimpleFieldFlag);
    transfer.Transfer(m_Radius, "m_Radius", kSimpleFieldFlag);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kSimpleFieldFlag);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kSimpleFieldFlag);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kSimpleFieldFlag);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance", kNoTransferFlags);
    transfer.Transfer(m_Center, "m_Center", kNoTransferFlags);
}
