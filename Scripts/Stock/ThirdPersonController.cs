using QueltEngine;

// What the third-person character is doing.
public enum MotionState
{
    Standing = 0,
    Walking = 1,
    Trotting = 2,
    Running = 3,
    Airborne = 4
}

// A walking, trotting, running and jumping character on its CharacterController, steered by the input
// axes relative to the main camera, with idle, walk, run and jump-pose clips played to match.
public class ThirdPersonController : MonoBehaviour
{
    const int kCollidedBelow = 4; // CollisionFlags.Below
    const KeyCode kLeftShift = (KeyCode)304;
    const KeyCode kRightShift = (KeyCode)303;
    const float kDegreesToRadians = 0.01745329f;

    public AnimationClip idleClip;
    public AnimationClip walkClip;
    public AnimationClip runClip;
    public AnimationClip jumpPoseClip;
    // The object's Animation, or null when the animations are off (a clip or the component missing).
    public Animation animationComponent;

    public float walkAnimSpeedLimit = 0.75f;
    public float trotAnimSpeedLimit = 1.0f;
    public float runAnimSpeedLimit = 1.0f;
    public float jumpAnimSpeed = 1.15f;
    public float landAnimSpeed = 1.0f;

    public MotionState motionState = MotionState.Standing;

    public float walkingSpeed = 2.0f;
    public float trottingSpeed = 4.0f;
    public float runningSpeed = 6.0f;
    public float airControlAcceleration = 3.0f;
    public float takeOffHeight = 0.5f;
    public float fallAcceleration = 20.0f;
    public float speedSmoothingRate = 10.0f;
    public float turnRateDegrees = 500.0f;
    public float trotDelay = 3.0f;
    public bool jumpAllowed = true;
    public float jumpRepeatDelay = 0.05f;
    public float jumpPressWindow = 0.15f;
    public float groundedGrace = 0.25f;

    public float cameraLockTimer = 0.0f;
    public Vector3 moveHeading = Vector3.zero;
    public float verticalVelocity = 0.0f;
    public float currentSpeed = 0.0f;
    public int collisionResult = 0;
    public bool jumpUnderWay = false;
    public bool jumpApexReached = false;
    public bool goingBack = false;
    public bool hasMoveInput = false;
    public float walkStartTime = 0.0f;
    public float jumpPressedTime = -10.0f;
    public float lastTakeOffTime = -1.0f;
    public Vector3 airVelocity = Vector3.zero;
    public float lastGroundedTime = 0.0f;
    public bool controllable = true;

    public virtual void Awake()
    {
        moveHeading = transform.TransformDirection(Vector3.forward);
        animationComponent = GetComponent<Animation>();
        if (animationComponent == null)
            Debug.Log(StockNames.NoAnimationComponent);
        if (idleClip == null)
        {
            animationComponent = null;
            Debug.Log(StockNames.NoIdleClip);
        }
        if (walkClip == null)
        {
            animationComponent = null;
            Debug.Log(StockNames.NoWalkClip);
        }
        if (runClip == null)
        {
            animationComponent = null;
            Debug.Log(StockNames.NoRunClip);
        }
        if (jumpPoseClip == null && jumpAllowed)
        {
            animationComponent = null;
            Debug.Log(StockNames.NoJumpPoseClip);
        }
    }

    public virtual void UpdateSmoothedMovementDirection()
    {
        Transform cameraView = Camera.main.transform;
        bool grounded = IsGrounded();

        Vector3 forward = cameraView.TransformDirection(Vector3.forward);
        forward.y = 0;
        forward = forward.normalized;
        Vector3 right = new Vector3(forward.z, 0, -forward.x);

        float v = Input.GetAxisRaw("Vertical");
        float h = Input.GetAxisRaw("Horizontal");
        goingBack = v < -0.2f;
        bool wasMoving = hasMoveInput;
        hasMoveInput = Mathf.Abs(h) > 0.1f || Mathf.Abs(v) > 0.1f;

        Vector3 target = h * right + v * forward;

        if (grounded)
        {
            cameraLockTimer += Time.deltaTime;
            if (hasMoveInput != wasMoving)
                cameraLockTimer = 0.0f;

            if (target != Vector3.zero)
            {
                // A slow character turns at once.
                if (currentSpeed < walkingSpeed * 0.9f && grounded)
                {
                    moveHeading = target.normalized;
                }
                else
                {
                    moveHeading = Vector3.RotateTowards(moveHeading, target,
                                                        turnRateDegrees * kDegreesToRadians * Time.deltaTime, 1000);
                    moveHeading = moveHeading.normalized;
                }
            }

            float smooth = speedSmoothingRate * Time.deltaTime;
            float targetSpeed = Mathf.Min(target.magnitude, 1.0f);
            motionState = MotionState.Standing;
            // Both keys are read, as the controls read them.
            bool leftShift = Input.GetKey(kLeftShift);
            bool rightShift = Input.GetKey(kRightShift);
            if (leftShift || rightShift)
            {
                targetSpeed *= runningSpeed;
                motionState = MotionState.Running;
            }
            else if (Time.time - trotDelay > walkStartTime)
            {
                targetSpeed *= trottingSpeed;
                motionState = MotionState.Trotting;
            }
            else
            {
                targetSpeed *= walkingSpeed;
                motionState = MotionState.Walking;
            }

            currentSpeed = Mathf.Lerp(currentSpeed, targetSpeed, smooth);
            // The character trots only after trotDelay seconds of continuous movement.
            if (currentSpeed < walkingSpeed * 0.3f)
                walkStartTime = Time.time;
        }
        else
        {
            if (jumpUnderWay)
                cameraLockTimer = 0.0f;
            if (hasMoveInput)
                airVelocity += target.normalized * Time.deltaTime * airControlAcceleration;
        }
    }

    public virtual void ApplyJumping()
    {
        if (Time.time < lastTakeOffTime + jumpRepeatDelay)
            return;
        if (IsGrounded() && jumpAllowed && Time.time < jumpPressedTime + jumpPressWindow)
        {
            verticalVelocity = CalculateJumpVerticalSpeed(takeOffHeight);
            SendMessage(StockNames.ThirdPersonTakeOff, SendMessageOptions.ReceiverNotRequired);
        }
    }

    public virtual void ApplyGravity()
    {
        if (!controllable)
            return;
        if (jumpUnderWay && !jumpApexReached && verticalVelocity <= 0.0f)
        {
            jumpApexReached = true;
            SendMessage(StockNames.ThirdPersonApex, SendMessageOptions.ReceiverNotRequired);
        }
        if (IsGrounded())
            verticalVelocity = 0.0f;
        else
            verticalVelocity -= fallAcceleration * Time.deltaTime;
    }

    public virtual float CalculateJumpVerticalSpeed(float height)
    {
        return Mathf.Sqrt(2 * height * fallAcceleration);
    }

    public virtual void DidJump()
    {
        jumpUnderWay = true;
        jumpApexReached = false;
        lastTakeOffTime = Time.time;
        jumpPressedTime = -10.0f;
        motionState = MotionState.Airborne;
    }

    public virtual void Update()
    {
        if (!controllable)
            Input.ResetInputAxes();
        if (Input.GetButtonDown("Jump"))
            jumpPressedTime = Time.time;

        UpdateSmoothedMovementDirection();
        ApplyGravity();
        ApplyJumping();

        Vector3 movement = moveHeading * currentSpeed + new Vector3(0, verticalVelocity, 0) + airVelocity;
        movement *= Time.deltaTime;
        CharacterController controller = GetComponent<CharacterController>();
        collisionResult = (int)controller.Move(movement);

        if (animationComponent != null)
            PlayClips(controller);

        if (IsGrounded())
        {
            transform.rotation = Quaternion.LookRotation(moveHeading);
        }
        else
        {
            Vector3 xz = movement;
            xz.y = 0;
            if (xz.sqrMagnitude > 0.001f)
                transform.rotation = Quaternion.LookRotation(xz);
        }

        if (IsGrounded())
        {
            lastGroundedTime = Time.time;
            airVelocity = Vector3.zero;
            if (jumpUnderWay)
            {
                jumpUnderWay = false;
                SendMessage(StockNames.ThirdPersonLanded, SendMessageOptions.ReceiverNotRequired);
            }
        }
    }

    // The clip that matches the motion, faded in over the default time.
    void PlayClips(CharacterController controller)
    {
        if (motionState == MotionState.Airborne)
        {
            AnimationState pose = animationComponent[jumpPoseClip.name];
            pose.speed = jumpApexReached ? -landAnimSpeed : jumpAnimSpeed;
            pose.wrapMode = WrapMode.ClampForever;
            animationComponent.CrossFade(jumpPoseClip.name);
            return;
        }
        Vector3 velocity = controller.velocity;
        if (velocity.sqrMagnitude < 0.1f)
        {
            animationComponent.CrossFade(idleClip.name);
            return;
        }
        float speed = velocity.magnitude;
        if (motionState == MotionState.Running)
        {
            animationComponent[runClip.name].speed = Mathf.Clamp(speed, 0.0f, runAnimSpeedLimit);
            animationComponent.CrossFade(runClip.name);
        }
        else if (motionState == MotionState.Trotting)
        {
            animationComponent[walkClip.name].speed = Mathf.Clamp(speed, 0.0f, trotAnimSpeedLimit);
            animationComponent.CrossFade(walkClip.name);
        }
        else if (motionState == MotionState.Walking)
        {
            animationComponent[walkClip.name].speed = Mathf.Clamp(speed, 0.0f, walkAnimSpeedLimit);
            animationComponent.CrossFade(walkClip.name);
        }
    }

    public virtual void OnControllerColliderHit(ControllerColliderHit hit)
    {
    }

    public virtual float GetSpeed()
    {
        return currentSpeed;
    }

    public virtual bool IsJumping()
    {
        return jumpUnderWay;
    }

    public virtual bool IsGrounded()
    {
        return (collisionResult & kCollidedBelow) != 0;
    }

    public virtual Vector3 GetDirection()
    {
        return moveHeading;
    }

    public virtual bool IsMovingBackwards()
    {
        return goingBack;
    }

    public virtual float GetLockCameraTimer()
    {
        return cameraLockTimer;
    }

    public virtual bool IsMoving()
    {
        return Mathf.Abs(Input.GetAxisRaw("Vertical")) + Mathf.Abs(Input.GetAxisRaw("Horizontal")) > 0.5f;
    }

    public virtual bool HasJumpReachedApex()
    {
        return jumpApexReached;
    }

    public virtual bool IsGroundedWithTimeout()
    {
        return lastGroundedTime + groundedGrace > Time.time;
    }

    public virtual void Reset()
    {
        gameObject.tag = StockNames.PlayerTag;
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
