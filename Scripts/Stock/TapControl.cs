using QueltEngine;

// The states of TapControl's gesture machine.
public enum GestureState
{
    WaitForFirstTouch = 0,
    WaitForSecondTouch = 1,
    MoveCharacter = 2,
    WaitForGesture = 3,
    PinchZoom = 4,
    TwistTurn = 5,
    WaitForRelease = 6,
}

// Moves a character to where the player taps on the ground, jumps when the on-screen jump button is
// touched, zooms the camera by pinching two fingers and turns the camera pivot by twisting them. A
// small state machine tells from the fingers' number, timing and motion which gesture a touch
// sequence is; one frame can pass through several states.
public class TapControl : MonoBehaviour
{
    public GameObject cameraObject;
    public Transform pivotTransform;
    public GUITexture jumpButton;
    public ZoomCamera zoomCamera;
    public Camera viewCamera;
    public Transform ownTransform;
    public CharacterController controller;
    public int[] trackedFingers = new int[] { -1, -1 };
    public Vector2[] fingerDownPoints = new Vector2[2];
    public int[] fingerDownFrames = new int[2];
    public float moveSpeed = 0.0f;
    public float jumpSpeed = 0.0f;
    public float airControl = 0.25f;
    public float minTargetDistance = 1.0f;
    public float holdDelay = 0.25f;
    public bool pinchZoomOn = false;
    public float pinchThreshold = 0.0f;
    public float zoomPerPixel = 0.0f;
    public bool twistTurnOn = false;
    public float twistThreshold = 1.0f;
    public Vector3 moveTarget;
    public bool moving = false;
    public float targetYaw = 0.0f;
    public float yawVelocity;
    public Vector3 velocity = Vector3.zero;
    public int gestureState = (int)GestureState.WaitForFirstTouch;
    public float firstTouchTime;

    const float kDegreesToRadians = 0.017453292f;
    const float kRadiansToDegrees = 57.29578f;

    public virtual void Start()
    {
        ownTransform = transform;
        zoomCamera = cameraObject.GetComponent<ZoomCamera>();
        viewCamera = cameraObject.camera;
        controller = GetComponent<CharacterController>();
        ResetControlState();
        GameObject spawn = GameObject.Find(StockNames.SpawnObject);
        if (spawn)
            ownTransform.position = spawn.transform.position;
    }

    public virtual void OnEndGame()
    {
        enabled = false;
    }

    public virtual void ResetControlState()
    {
        gestureState = (int)GestureState.WaitForFirstTouch;
        trackedFingers[0] = -1;
        trackedFingers[1] = -1;
    }

    static bool IsOver(Touch touch)
    {
        return touch.phase == TouchPhase.FingerLifted || touch.phase == TouchPhase.TouchCancelled;
    }

    public virtual void Update()
    {
        Touch[] touches = Input.touches;
        if (touches.Length == 0)
            ResetControlState();
        else
            FollowGesture(touches);
        CharacterControl();
    }

    void FollowGesture(Touch[] touches)
    {
        if (gestureState == (int)GestureState.WaitForFirstTouch)
        {
            foreach (Touch touch in touches)
            {
                if (IsOver(touch))
                    continue;
                gestureState = (int)GestureState.WaitForSecondTouch;
                firstTouchTime = Time.time;
                trackedFingers[0] = touch.fingerId;
                fingerDownPoints[0] = touch.position;
                fingerDownFrames[0] = Time.frameCount;
                break;
            }
        }

        if (gestureState == (int)GestureState.WaitForSecondTouch)
        {
            foreach (Touch touch in touches)
            {
                if (touch.phase == TouchPhase.TouchCancelled)
                    continue;
                if (touches.Length >= 2 && touch.fingerId != trackedFingers[0])
                {
                    gestureState = (int)GestureState.WaitForGesture;
                    trackedFingers[1] = touch.fingerId;
                    fingerDownPoints[1] = touch.position;
                    fingerDownFrames[1] = Time.frameCount;
                    break;
                }
                if (touches.Length == 1 && touch.fingerId == trackedFingers[0]
                    && (Time.time > firstTouchTime + holdDelay || touch.phase == TouchPhase.FingerLifted))
                    gestureState = (int)GestureState.MoveCharacter;
            }
        }

        if (gestureState == (int)GestureState.WaitForGesture)
            DecideGesture(touches);

        if (gestureState == (int)GestureState.PinchZoom || gestureState == (int)GestureState.TwistTurn)
        {
            bool haveFirst = false, haveSecond = false;
            Touch first = new Touch(), second = new Touch();
            foreach (Touch touch in touches)
            {
                if (touch.phase == TouchPhase.FingerPlaced || touch.phase == TouchPhase.TouchCancelled)
                    continue;
                if (touch.fingerId == trackedFingers[0])
                {
                    first = touch;
                    haveFirst = true;
                }
                else if (touch.fingerId == trackedFingers[1])
                {
                    second = touch;
                    haveSecond = true;
                }
            }
            if (!haveFirst)
                gestureState = (int)GestureState.WaitForRelease;
            else if (haveSecond)
                CameraControl(first, second);
        }
    }

    void DecideGesture(Touch[] touches)
    {
        bool haveFirst = false, haveSecond = false;
        Touch first = new Touch(), second = new Touch();
        foreach (Touch touch in touches)
        {
            if (touch.phase == TouchPhase.FingerPlaced)
            {
                if (touch.fingerId == trackedFingers[0])
                {
                    if (Time.frameCount == fingerDownFrames[0])
                    {
                        first = touch;
                        haveFirst = true;
                    }
                }
                else if (touch.fingerId != trackedFingers[1])
                {
                    // A new finger becomes the second one; where and when it came down stay as they were.
                    trackedFingers[1] = touch.fingerId;
                    second = touch;
                    haveSecond = true;
                }
            }
            else if (touch.phase != TouchPhase.TouchCancelled)
            {
                if (touch.fingerId == trackedFingers[0])
                {
                    first = touch;
                    haveFirst = true;
                }
                else if (touch.fingerId == trackedFingers[1])
                {
                    second = touch;
                    haveSecond = true;
                }
            }
        }

        if (!haveFirst)
        {
            gestureState = (int)GestureState.WaitForRelease;
            return;
        }
        if (!haveSecond)
            return;
        Vector2 downOffset = fingerDownPoints[1] - fingerDownPoints[0];
        Vector2 currentOffset = second.position - first.position;
        float cosine = ClampedCosine(downOffset, currentOffset);
        if (cosine < 1 && Mathf.Acos(cosine) > twistThreshold * kDegreesToRadians)
        {
            gestureState = (int)GestureState.TwistTurn;
            return;
        }
        if (Mathf.Abs(downOffset.magnitude - currentOffset.magnitude) > pinchThreshold)
            gestureState = (int)GestureState.PinchZoom;
    }

    // The cosine of the angle between two offsets, kept in [-1, 1]: rounding can take the product of
    // two unit vectors a little past either end, and the arc cosine of that is not a number.
    static float ClampedCosine(Vector2 a, Vector2 b)
    {
        return Mathf.Clamp(Vector2.Dot(a.normalized, b.normalized), -1.0f, 1.0f);
    }

    public virtual void CameraControl(Touch first, Touch second)
    {
        if (twistTurnOn && gestureState == (int)GestureState.TwistTurn)
        {
            Vector2 current = second.position - first.position;
            Vector2 last = (second.position - second.deltaPosition) - (first.position - first.deltaPosition);
            float cosine = ClampedCosine(current, last);
            if (cosine < 1)
            {
                Vector3 axis = Vector3.Cross(new Vector3(current.x, current.y, 0), new Vector3(last.x, last.y, 0)).normalized;
                targetYaw += Mathf.Acos(cosine) * kRadiansToDegrees * axis.z;
                if (targetYaw < 0)
                    targetYaw += 360;
                else if (targetYaw >= 360)
                    targetYaw -= 360;
            }
        }
        else if (pinchZoomOn && gestureState == (int)GestureState.PinchZoom)
        {
            float change = (second.position - first.position).magnitude
                           - ((second.position - second.deltaPosition) - (first.position - first.deltaPosition)).magnitude;
            zoomCamera.zoom += change * zoomPerPixel * Time.deltaTime;
        }
    }

    public virtual void CharacterControl()
    {
        Touch[] touches = Input.touches;
        if (touches.Length == 1 && gestureState == (int)GestureState.MoveCharacter)
        {
            Touch touch = touches[0];
            bool onJumpButton = jumpButton && jumpButton.HitTest(touch.position);
            if (controller.isGrounded && onJumpButton)
            {
                velocity = controller.velocity;
                velocity.y = jumpSpeed;
            }
            else if (!onJumpButton && touch.phase != TouchPhase.FingerPlaced)
            {
                RaycastHit hit;
                if (Physics.Raycast(viewCamera.ScreenPointToRay(touch.position), out hit))
                {
                    if (Vector3.Distance(ownTransform.position, hit.point) > minTargetDistance)
                        moveTarget = hit.point;
                    moving = true;
                }
            }
        }

        Vector3 movement = Vector3.zero;
        if (moving)
        {
            movement = moveTarget - ownTransform.position;
            movement.y = 0;
            if (movement.magnitude < 1)
                moving = false;
            else
                movement = movement.normalized * moveSpeed;
        }

        if (!controller.isGrounded)
        {
            velocity.y += Physics.gravity.y * Time.deltaTime;
            movement.x *= airControl;
            movement.z *= airControl;
        }

        movement += velocity;
        movement += Physics.gravity;
        movement *= Time.deltaTime;
        controller.Move(movement);
        if (controller.isGrounded)
            velocity = Vector3.zero;

        FaceMovementDirection();
    }

    public virtual void FaceMovementDirection()
    {
        Vector3 horizontal = controller.velocity;
        horizontal.y = 0;
        if (horizontal.magnitude > 0.1f)
            ownTransform.forward = horizontal.normalized;
    }

    public virtual void LateUpdate()
    {
        Vector3 angles = pivotTransform.eulerAngles;
        angles.y = StockMath.SmoothDampAngle(angles.y, targetYaw, ref yawVelocity, 0.3f);
        pivotTransform.eulerAngles = angles;
    }

    public virtual void Main()
    {
    }
}
