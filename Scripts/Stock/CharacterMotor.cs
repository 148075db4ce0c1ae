using System;
using System.Collections;
using QueltEngine;

// Speeds, accelerations, gravity and the state of the last move.
[Serializable]
public class CharacterMotorMovement
{
    public float forwardSpeedLimit = 10.0f;
    public float sidewaysSpeedLimit = 10.0f;
    public float backwardSpeedLimit = 10.0f;
    // Speed factor by the slope angle of the motion in degrees (negative downhill).
    public AnimationCurve slopeSpeedCurve =
        new AnimationCurve(new Keyframe(-90, 1), new Keyframe(0, 1), new Keyframe(90, 0));
    public float groundAccelerationLimit = 30.0f;
    public float airAccelerationLimit = 20.0f;
    public float gravityAcceleration = 10.0f;
    public float fallSpeedLimit = 20.0f;

    [NonSerialized] public int lastCollisionFlags;
    [NonSerialized] public Vector3 currentVelocity;
    [NonSerialized] public Vector3 platformCarryVelocity;
    [NonSerialized] public Vector3 contactPoint = Vector3.zero;
    [NonSerialized] public Vector3 lastContactPoint = new Vector3(float.PositiveInfinity, 0, 0);
}

// What happens to a platform's motion when the character leaves it.
public enum PlatformJumpTransfer
{
    Ignore = 0,       // dropped
    CarryOnLeave = 1, // its velocity is added once on leaving
    CarryAlways = 2,  // as CarryOnLeave, and its last carried velocity joins the desired one
    StayAttached = 3  // the character moves with the platform in the air too
}

[Serializable]
public class CharacterMotorJumping
{
    public bool jumpEnabled = true;
    public float baseJumpHeight = 1.0f;
    public float heldJumpExtraHeight = 4.1f;
    public float jumpNormalBlend = 0.0f;
    public float steepJumpNormalBlend = 0.5f;

    [NonSerialized] public bool isJumping;
    [NonSerialized] public bool jumpHeld;
    [NonSerialized] public float jumpStartTime;
    [NonSerialized] public float jumpPressTime = -100;
    [NonSerialized] public Vector3 jumpDirection = Vector3.up;
}

[Serializable]
public class CharacterMotorMovingPlatform
{
    public bool platformEnabled = true;
    public PlatformJumpTransfer jumpTransferMode = PlatformJumpTransfer.CarryAlways;

    [NonSerialized] public Transform touchedPlatform;
    [NonSerialized] public Transform currentPlatform;
    [NonSerialized] public Vector3 localContactPoint;
    [NonSerialized] public Vector3 globalContactPoint;
    [NonSerialized] public Quaternion localContactRotation;
    [NonSerialized] public Quaternion globalContactRotation;
    [NonSerialized] public Matrix4x4 previousPlatformMatrix;
    [NonSerialized] public Vector3 platformVelocity;
    [NonSerialized] public bool platformChanged;
}

[Serializable]
public class CharacterMotorSliding
{
    public bool slideEnabled = true;
    public float slideSpeed = 15.0f;
    public float slideSidewaysControl = 1.0f;
    public float slideSpeedControl = 0.4f;
}

// Moves its object's CharacterController from the desired direction and jump request that input
// scripts write into moveInput and jumpInput: bounded acceleration, gravity, a jump whose height grows
// while the button is held, sliding down slopes steeper than the controller's limit, and riding moving
// platforms. Tells its own game object when it falls off, lands, jumps, or has its velocity set.
[RequireComponent(typeof(CharacterController))]
public class CharacterMotor : MonoBehaviour
{
    const int kCollidedAbove = 2; // CollisionFlags.Above
    const float kDegreesToRadians = 0.01745329f;
    const float kRadiansToDegrees = 57.29578f;

    public bool inputEnabled = true;
    public bool runInFixedStep = true;
    [NonSerialized] public Vector3 moveInput = Vector3.zero;
    [NonSerialized] public bool jumpInput = false;

    public CharacterMotorMovement movementSettings = new CharacterMotorMovement();
    public CharacterMotorJumping jumpSettings = new CharacterMotorJumping();
    public CharacterMotorMovingPlatform platformSettings = new CharacterMotorMovingPlatform();
    public CharacterMotorSliding slideSettings = new CharacterMotorSliding();

    [NonSerialized] public bool onGround = true;
    [NonSerialized] public Vector3 floorNormal = Vector3.zero;
    [NonSerialized] public Vector3 lastFloorNormal = Vector3.zero;
    [NonSerialized] public Transform cachedTransform;
    [NonSerialized] public CharacterController characterController;

    public virtual void Awake()
    {
        characterController = GetComponent<CharacterController>();
        cachedTransform = transform;
    }

    public virtual void Update()
    {
        if (!runInFixedStep)
            UpdateFunction();
    }

    public virtual void FixedUpdate()
    {
        CharacterMotorMovingPlatform platform = platformSettings;
        if (platform.platformEnabled)
        {
            if (platform.currentPlatform != null)
            {
                // A step of no time measures no velocity (it would divide by zero).
                if (!platform.platformChanged && Time.deltaTime > 0)
                {
                    Vector3 now = platform.currentPlatform.localToWorldMatrix.MultiplyPoint3x4(platform.localContactPoint);
                    Vector3 before = platform.previousPlatformMatrix.MultiplyPoint3x4(platform.localContactPoint);
                    platform.platformVelocity = (now - before) / Time.deltaTime;
                }
                platform.previousPlatformMatrix = platform.currentPlatform.localToWorldMatrix;
                platform.platformChanged = false;
            }
            else
            {
                platform.platformVelocity = Vector3.zero;
            }
        }
        if (runInFixedStep)
            UpdateFunction();
    }

    // One motor step. A paused frame (no time passing) takes none: the measured velocity would divide
    // by zero and stay not-a-number for good.
    public virtual void UpdateFunction()
    {
        float deltaTime = Time.deltaTime;
        if (deltaTime <= 0)
            return;
        CharacterMotorMovement movement = movementSettings;
        CharacterMotorMovingPlatform platform = platformSettings;

        Vector3 velocity = movement.currentVelocity;
        velocity = ApplyInputVelocityChange(velocity);
        velocity = ApplyGravityAndJumping(velocity);

        if (MoveWithPlatform())
        {
            Vector3 newGlobal = platform.currentPlatform.TransformPoint(platform.localContactPoint);
            Vector3 move = newGlobal - platform.globalContactPoint;
            if (move != Vector3.zero)
                characterController.Move(move);
            Quaternion newRotation = platform.currentPlatform.rotation * platform.localContactRotation;
            Quaternion difference = newRotation * Quaternion.Inverse(platform.globalContactRotation);
            float yaw = difference.eulerAngles.y;
            if (yaw != 0)
                cachedTransform.Rotate(0, yaw, 0);
        }

        Vector3 lastPosition = cachedTransform.position;
        Vector3 offset = velocity * deltaTime;
        float pushDown = Mathf.Max(characterController.stepOffset,
                                         new Vector3(offset.x, 0, offset.z).magnitude);
        if (onGround)
            offset -= pushDown * Vector3.up;

        platform.touchedPlatform = null;
        floorNormal = Vector3.zero;
        movement.lastCollisionFlags = (int)characterController.Move(offset);
        movement.lastContactPoint = movement.contactPoint;
        lastFloorNormal = floorNormal;

        if (platform.platformEnabled && platform.currentPlatform != platform.touchedPlatform &&
            platform.touchedPlatform != null)
        {
            platform.currentPlatform = platform.touchedPlatform;
            platform.previousPlatformMatrix = platform.currentPlatform.localToWorldMatrix;
            platform.platformChanged = true;
        }

        Vector3 oldH = new Vector3(velocity.x, 0, velocity.z);
        movement.currentVelocity = (cachedTransform.position - lastPosition) / deltaTime;
        Vector3 newH = new Vector3(movement.currentVelocity.x, 0, movement.currentVelocity.z);
        if (oldH == Vector3.zero)
        {
            movement.currentVelocity = new Vector3(0, movement.currentVelocity.y, 0);
        }
        else
        {
            float projected = Vector3.Dot(newH, oldH) / oldH.sqrMagnitude;
            movement.currentVelocity = oldH * Mathf.Clamp01(projected) + movement.currentVelocity.y * Vector3.up;
        }

        if (movement.currentVelocity.y < velocity.y - 0.001f)
        {
            if (movement.currentVelocity.y < 0)
                movement.currentVelocity.y = velocity.y;
            else
                jumpSettings.jumpHeld = false;
        }

        if (onGround && !IsGroundedTest())
        {
            onGround = false;
            if (platform.platformEnabled && (platform.jumpTransferMode == PlatformJumpTransfer.CarryOnLeave ||
                                             platform.jumpTransferMode == PlatformJumpTransfer.CarryAlways))
            {
                movement.platformCarryVelocity = platform.platformVelocity;
                movement.currentVelocity += platform.platformVelocity;
            }
            SendMessage(StockNames.MotorFell, SendMessageOptions.ReceiverNotRequired);
            cachedTransform.position += pushDown * Vector3.up;
        }
        else if (!onGround && IsGroundedTest())
        {
            onGround = true;
            jumpSettings.isJumping = false;
            StartCoroutine(SubtractNewPlatformVelocity());
            SendMessage(StockNames.MotorLanded, SendMessageOptions.ReceiverNotRequired);
        }

        if (MoveWithPlatform())
        {
            platform.globalContactPoint =
                cachedTransform.position +
                Vector3.up * (characterController.center.y - characterController.height * 0.5f + characterController.radius);
            platform.localContactPoint = platform.currentPlatform.InverseTransformPoint(platform.globalContactPoint);
            platform.globalContactRotation = cachedTransform.rotation;
            platform.localContactRotation = Quaternion.Inverse(platform.currentPlatform.rotation) * platform.globalContactRotation;
        }
    }

    public virtual Vector3 ApplyInputVelocityChange(Vector3 velocity)
    {
        if (!inputEnabled)
            moveInput = Vector3.zero;

        Vector3 desired;
        if (onGround && TooSteep())
        {
            desired = new Vector3(floorNormal.x, 0, floorNormal.z).normalized;
            Vector3 alongSlope = Vector3.Project(moveInput, desired);
            desired = desired + alongSlope * slideSettings.slideSpeedControl +
                              (moveInput - alongSlope) * slideSettings.slideSidewaysControl;
            desired *= slideSettings.slideSpeed;
        }
        else
        {
            desired = GetDesiredHorizontalVelocity();
        }

        if (platformSettings.platformEnabled && platformSettings.jumpTransferMode == PlatformJumpTransfer.CarryAlways)
        {
            desired += movementSettings.platformCarryVelocity;
            desired.y = 0;
        }

        if (onGround)
            desired = AdjustGroundVelocityToNormal(desired, floorNormal);
        else
            velocity.y = 0;

        float maxChange = GetMaxAcceleration(onGround) * Time.deltaTime;
        Vector3 change = desired - velocity;
        if (change.sqrMagnitude > maxChange * maxChange)
            change = change.normalized * maxChange;
        if (onGround || inputEnabled)
            velocity += change;

        if (onGround)
            velocity.y = Mathf.Min(velocity.y, 0);
        return velocity;
    }

    public virtual Vector3 ApplyGravityAndJumping(Vector3 velocity)
    {
        CharacterMotorJumping jumping = jumpSettings;
        CharacterMotorMovement movement = movementSettings;
        if (!jumpInput || !inputEnabled)
        {
            jumping.jumpHeld = false;
            jumping.jumpPressTime = -100;
        }
        if (jumpInput && jumping.jumpPressTime < 0 && inputEnabled)
            jumping.jumpPressTime = Time.time;

        if (onGround)
        {
            velocity.y = Mathf.Min(0, velocity.y) - movement.gravityAcceleration * Time.deltaTime;
        }
        else
        {
            velocity.y = movement.currentVelocity.y - movement.gravityAcceleration * Time.deltaTime;
            if (jumping.isJumping && jumping.jumpHeld &&
                Time.time < jumping.jumpStartTime + jumping.heldJumpExtraHeight / CalculateJumpVerticalSpeed(jumping.baseJumpHeight))
                velocity += jumping.jumpDirection * movement.gravityAcceleration * Time.deltaTime;
            velocity.y = Mathf.Max(velocity.y, -movement.fallSpeedLimit);
        }

        if (onGround)
        {
            if (jumping.jumpEnabled && inputEnabled && Time.time - jumping.jumpPressTime < 0.2f)
            {
                onGround = false;
                jumping.isJumping = true;
                jumping.jumpStartTime = Time.time;
                jumping.jumpPressTime = -100;
                jumping.jumpHeld = true;
                jumping.jumpDirection = Vector3.Slerp(Vector3.up, floorNormal,
                                                      TooSteep() ? jumping.steepJumpNormalBlend : jumping.jumpNormalBlend);
                velocity.y = 0;
                velocity += jumping.jumpDirection * CalculateJumpVerticalSpeed(jumping.baseJumpHeight);
                CharacterMotorMovingPlatform platform = platformSettings;
                if (platform.platformEnabled && (platform.jumpTransferMode == PlatformJumpTransfer.CarryOnLeave ||
                                                 platform.jumpTransferMode == PlatformJumpTransfer.CarryAlways))
                {
                    movement.platformCarryVelocity = platform.platformVelocity;
                    velocity += platform.platformVelocity;
                }
                SendMessage(StockNames.MotorJumped, SendMessageOptions.ReceiverNotRequired);
            }
            else
            {
                jumping.jumpHeld = false;
            }
        }
        return velocity;
    }

    public virtual void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (hit.normal.y > 0 && hit.normal.y > floorNormal.y && hit.moveDirection.y < 0)
        {
            if ((hit.point - movementSettings.lastContactPoint).sqrMagnitude > 0.001f || lastFloorNormal == Vector3.zero)
                floorNormal = hit.normal;
            else
                floorNormal = lastFloorNormal;
            platformSettings.touchedPlatform = hit.collider.transform;
            movementSettings.contactPoint = hit.point;
            movementSettings.platformCarryVelocity = Vector3.zero;
        }
    }

    // Started on landing: takes the platform's velocity out of the motion once the character rides it.
    public virtual IEnumerator SubtractNewPlatformVelocity()
    {
        CharacterMotorMovingPlatform platform = platformSettings;
        if (platform.platformEnabled && (platform.jumpTransferMode == PlatformJumpTransfer.CarryOnLeave ||
                                         platform.jumpTransferMode == PlatformJumpTransfer.CarryAlways))
        {
            if (platform.platformChanged)
            {
                Transform landedOn = platform.currentPlatform;
                yield return new WaitForFixedUpdate();
                yield return new WaitForFixedUpdate();
                if (onGround && landedOn == platform.currentPlatform)
                    yield return 1;
            }
            movementSettings.currentVelocity -= platform.platformVelocity;
        }
    }

    public virtual bool MoveWithPlatform()
    {
        CharacterMotorMovingPlatform platform = platformSettings;
        return platform.platformEnabled && (onGround || platform.jumpTransferMode == PlatformJumpTransfer.StayAttached) &&
               platform.currentPlatform != null;
    }

    public virtual Vector3 GetDesiredHorizontalVelocity()
    {
        Vector3 local = cachedTransform.InverseTransformDirection(moveInput);
        float maxSpeed = MaxSpeedInDirection(local);
        if (onGround)
        {
            float slopeAngle = Mathf.Asin(movementSettings.currentVelocity.normalized.y) * kRadiansToDegrees;
            maxSpeed *= movementSettings.slopeSpeedCurve.Evaluate(slopeAngle);
        }
        return cachedTransform.TransformDirection(local * maxSpeed);
    }

    public virtual Vector3 AdjustGroundVelocityToNormal(Vector3 horizontal, Vector3 normal)
    {
        Vector3 across = Vector3.Cross(Vector3.up, horizontal);
        return Vector3.Cross(across, normal).normalized * horizontal.magnitude;
    }

    public virtual bool IsGroundedTest()
    {
        return floorNormal.y > 0.01f;
    }

    public virtual float GetMaxAcceleration(bool grounded)
    {
        return grounded ? movementSettings.groundAccelerationLimit : movementSettings.airAccelerationLimit;
    }

    public virtual float CalculateJumpVerticalSpeed(float height)
    {
        return Mathf.Sqrt(2 * height * movementSettings.gravityAcceleration);
    }

    public virtual bool IsJumping()
    {
        return jumpSettings.isJumping;
    }

    public virtual bool IsSliding()
    {
        return onGround && slideSettings.slideEnabled && TooSteep();
    }

    public virtual bool IsTouchingCeiling()
    {
        return (movementSettings.lastCollisionFlags & kCollidedAbove) != 0;
    }

    public virtual bool IsGrounded()
    {
        return onGround;
    }

    public virtual bool TooSteep()
    {
        return floorNormal.y <= Mathf.Cos(characterController.slopeLimit * kDegreesToRadians);
    }

    public virtual Vector3 GetDirection()
    {
        return moveInput;
    }

    public virtual void SetControllable(bool controllable)
    {
        inputEnabled = controllable;
    }

    // The top speeds form an ellipse: across on the x axis, forward or backward on the z axis.
    public virtual float MaxSpeedInDirection(Vector3 direction)
    {
        if (direction == Vector3.zero)
            return 0;
        CharacterMotorMovement movement = movementSettings;
        float ellipseRatio =
            (direction.z > 0 ? movement.forwardSpeedLimit : movement.backwardSpeedLimit) /
            movement.sidewaysSpeedLimit;
        Vector3 squashed = new Vector3(direction.x, 0, direction.z / ellipseRatio).normalized;
        float length = new Vector3(squashed.x, 0, squashed.z * ellipseRatio).magnitude * movement.sidewaysSpeedLimit;
        return length;
    }

    public virtual void SetVelocity(Vector3 velocity)
    {
        onGround = false;
        movementSettings.currentVelocity = velocity;
        movementSettings.platformCarryVelocity = Vector3.zero;
        // Only the name: a missing receiver is an error the engine reports.
        SendMessage(StockNames.MotorVelocitySet);
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
