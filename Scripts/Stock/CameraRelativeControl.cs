using QueltEngine;

// Walks a character in the camera's frame from a move joystick, turning it to face where it goes;
// the look joystick turns the camera pivot and a double tap on it jumps.
public class CameraRelativeControl : MonoBehaviour
{
    public Joystick moveStick;
    public Joystick lookStick;
    public Transform pivotTransform;
    public Transform cameraTransform;
    public Transform ownTransform;
    public CharacterController controller;
    public float moveSpeed = 5.0f;
    public float jumpSpeed = 8.0f;
    public float airControl = 0.25f;
    public Vector2 turnSpeed = new Vector2(50, 25);
    public Vector3 velocity = Vector3.zero;
    public bool jumpArmed = true;

    public virtual void Start()
    {
        ownTransform = transform;
        controller = GetComponent<CharacterController>();
        GameObject spawn = GameObject.Find(StockNames.SpawnObject);
        if (spawn)
            ownTransform.position = spawn.transform.position;
    }

    public virtual void OnEndGame()
    {
        moveStick.Disable();
        lookStick.Disable();
        enabled = false;
    }

    public virtual void FaceMovementDirection()
    {
        Vector3 horizontal = controller.velocity;
        horizontal.y = 0;
        if (horizontal.magnitude > 0.1f)
            ownTransform.forward = horizontal.normalized;
    }

    public virtual void Update()
    {
        Vector2 stick = moveStick.stickPosition;
        Vector3 movement = cameraTransform.TransformDirection(new Vector3(stick.x, 0, stick.y));
        movement.y = 0;
        movement.Normalize();
        movement *= moveSpeed * Mathf.Max(Mathf.Abs(stick.x), Mathf.Abs(stick.y));

        if (controller.isGrounded)
        {
            if (!lookStick.IsFingerDown())
                jumpArmed = true;
            if (jumpArmed && lookStick.tapTotal == 2)
            {
                velocity = controller.velocity;
                velocity.y = jumpSpeed;
                jumpArmed = false;
            }
        }
        else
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
        Vector2 look = lookStick.stickPosition;
        Vector2 turn = new Vector2(look.x * turnSpeed.x, look.y * turnSpeed.y) * Time.deltaTime;
        pivotTransform.Rotate(0, turn.x, 0, Space.Global);
        pivotTransform.Rotate(turn.y, 0, 0);
    }

    public virtual void Main()
    {
    }
}
