using QueltEngine;

// Turns the input axes into the motor's input relative to the main camera, for a platform game; the
// character turns towards its motion at a bounded rate.
public class PlatformInputController : MonoBehaviour
{
    public CharacterMotor motor;
    public bool faceMovement = true;
    public float turnSpeedLimit = 360.0f; // degrees per second

    public virtual void Awake()
    {
        motor = GetComponent<CharacterMotor>();
    }

    public virtual void Update()
    {
        Vector3 direction = MotorInputShaping.Shape(new Vector3(Input.GetAxis("Horizontal"), Input.GetAxis("Vertical"), 0));
        Transform cameraTransform = Camera.main.transform;
        direction = cameraTransform.rotation * direction;
        // The screen-vertical axis ends up in the character's ground plane.
        Quaternion cameraToCharacter = Quaternion.FromToRotation(-cameraTransform.forward, transform.up);
        direction = cameraToCharacter * direction;

        motor.moveInput = direction;
        motor.jumpInput = Input.GetButton("Jump");

        if (faceMovement && direction.sqrMagnitude > 0.01f)
        {
            Vector3 newForward = ConstantSlerp(transform.forward, direction, turnSpeedLimit * Time.deltaTime);
            newForward = ProjectOntoPlane(newForward, transform.up);
            transform.rotation = Quaternion.LookRotation(newForward, transform.up);
        }
    }

    public virtual Vector3 ProjectOntoPlane(Vector3 v, Vector3 normal)
    {
        return v - Vector3.Project(v, normal);
    }

    // Turns by at most `angle` degrees. Directions that agree give `to`, and no allowed angle gives
    // `from` (the ratio would be 0/0 when paused facing the motion).
    public virtual Vector3 ConstantSlerp(Vector3 from, Vector3 to, float angle)
    {
        float between = Vector3.Angle(from, to);
        if (between <= 0)
            return to;
        if (angle <= 0)
            return from;
        float t = Mathf.Min(1, angle / between);
        return Vector3.Slerp(from, to, t);
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
