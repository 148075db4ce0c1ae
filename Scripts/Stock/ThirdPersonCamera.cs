using QueltEngine;

// Sits on a third-person character and, after the frame's updates, places a camera behind and above
// it: the yaw follows the character's facing with a damped lag (or snaps behind it on the snap
// button), the height follows smoothly and holds during a jump's rise, and the pitch keeps the
// character's centre below headScreenLimit of the view's height.
public class ThirdPersonCamera : MonoBehaviour
{
    public Transform cameraTransform;
    public Transform followTarget;
    public ThirdPersonController characterScript;

    public float followDistance = 7.0f;
    public float followHeight = 3.0f;
    public float yawSmoothTime = 0.3f;
    public float yawSpeedLimit = 15.0f;
    public float heightSmoothTime = 0.3f;
    public float snapSmoothTime = 0.2f;
    public float snapSpeedLimit = 720.0f;
    public float headScreenLimit = 0.75f;
    public float lockCameraTimeout = 0.2f;

    public Vector3 headOffset = Vector3.zero;
    public Vector3 centreOffset = Vector3.zero;
    public float heightVelocity = 0.0f;
    public float yawVelocity = 0.0f;
    public bool snapping = false;
    public float targetHeight = 100000.0f;

    public virtual void Awake()
    {
        if (!cameraTransform && Camera.main)
            cameraTransform = Camera.main.transform;
        if (!cameraTransform)
        {
            Debug.Log(StockNames.CameraMissing);
            enabled = false;
        }

        followTarget = transform;
        characterScript = GetComponent<ThirdPersonController>();
        if (characterScript)
        {
            CharacterController characterCollider = (CharacterController)followTarget.collider;
            Bounds bounds = characterCollider.bounds;
            centreOffset = bounds.center - followTarget.position;
            headOffset = centreOffset;
            headOffset.y = bounds.max.y - followTarget.position.y;
        }
        else
        {
            Debug.Log(StockNames.CameraNoController);
        }
        Cut(followTarget, centreOffset);
    }

    // |a - b| with both taken into [0, 360): not the shorter arc (350 and 10 are 340 apart).
    public virtual float AngleDistance(float a, float b)
    {
        a = Mathf.Repeat(a, 360);
        b = Mathf.Repeat(b, 360);
        return Mathf.Abs(b - a);
    }

    // Works on followTarget whatever it is given.
    public virtual void Apply(Transform ignoredTarget, Vector3 ignoredCentre)
    {
        if (!characterScript)
            return;

        Vector3 centre = followTarget.position + centreOffset;
        Vector3 head = followTarget.position + headOffset;

        float targetYaw = followTarget.eulerAngles.y;
        float yaw = cameraTransform.eulerAngles.y;
        float wantedYaw = targetYaw;

        if (Input.GetButton(StockNames.SnapButton))
            snapping = true;

        if (snapping)
        {
            if (AngleDistance(yaw, targetYaw) < 3.0f)
                snapping = false;
            yaw = Mathf.SmoothDampAngle(yaw, wantedYaw, ref yawVelocity, snapSmoothTime, snapSpeedLimit, Time.deltaTime);
        }
        else
        {
            if (characterScript.GetLockCameraTimer() < lockCameraTimeout)
                wantedYaw = yaw;
            // A character walking towards the camera is not circled.
            if (AngleDistance(yaw, wantedYaw) > 160 && characterScript.IsMovingBackwards())
                wantedYaw += 180;
            yaw = Mathf.SmoothDampAngle(yaw, wantedYaw, ref yawVelocity, yawSmoothTime, yawSpeedLimit, Time.deltaTime);
        }

        if (characterScript.IsJumping())
        {
            // During a jump the target height only moves down, or up by more than 5 units.
            float newHeight = centre.y + followHeight;
            if (newHeight < targetHeight || newHeight - targetHeight > 5)
                targetHeight = centre.y + followHeight;
        }
        else
        {
            targetHeight = centre.y + followHeight;
        }

        float height = cameraTransform.position.y;
        height = Mathf.SmoothDamp(height, targetHeight, ref heightVelocity, heightSmoothTime, float.PositiveInfinity, Time.deltaTime);

        Quaternion rotation = Quaternion.Euler(0, yaw, 0);
        cameraTransform.position = centre;
        cameraTransform.position += rotation * Vector3.back * followDistance;
        Vector3 position = cameraTransform.position;
        position.y = height;
        cameraTransform.position = position;

        SetUpRotation(centre, head);
    }

    public virtual void LateUpdate()
    {
        Apply(transform, Vector3.zero);
    }

    // Moves the camera to its resting place behind the character at once.
    public virtual void Cut(Transform ignoredTarget, Vector3 ignoredCentre)
    {
        float savedHeightSmoothTime = heightSmoothTime;
        float savedSnapSpeedLimit = snapSpeedLimit;
        float savedSnapSmoothTime = snapSmoothTime;
        snapSpeedLimit = 10000;
        snapSmoothTime = 0.001f;
        heightSmoothTime = 0.001f;
        snapping = true;
        Apply(transform, Vector3.zero);
        heightSmoothTime = savedHeightSmoothTime;
        snapSpeedLimit = savedSnapSpeedLimit;
        snapSmoothTime = savedSnapSmoothTime;
    }

    public virtual void SetUpRotation(Vector3 centre, Vector3 head)
    {
        Vector3 cameraPosition = cameraTransform.position;
        Vector3 toCentre = centre - cameraPosition;
        Quaternion yawRotation = Quaternion.LookRotation(new Vector3(toCentre.x, 0, toCentre.z));
        Vector3 relative = Vector3.forward * followDistance + Vector3.down * followHeight;
        cameraTransform.rotation = yawRotation * Quaternion.LookRotation(relative);

        Camera view = cameraTransform.GetComponent<Camera>();
        Ray centreRay = view.ViewportPointToRay(new Vector3(0.5f, 0.5f, 1));
        Ray topRay = view.ViewportPointToRay(new Vector3(0.5f, headScreenLimit, 1));
        Vector3 centrePoint = centreRay.GetPoint(followDistance);
        Vector3 topPoint = topRay.GetPoint(followDistance);

        float topAngle = Vector3.Angle(centreRay.direction, topRay.direction);
        float anglePerUnit = topAngle / (centrePoint.y - topPoint.y);
        float extra = anglePerUnit * (centrePoint.y - centre.y);
        if (extra < topAngle)
            return;
        extra = extra - topAngle;
        cameraTransform.rotation *= Quaternion.Euler(-extra, 0, 0);
    }

    public virtual Vector3 GetCenterOffset()
    {
        return centreOffset;
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
