using QueltEngine;

// Walks a character in its own frame with separate forward, backward and sidestep speeds; the look
// joystick turns the character and the camera pivot, and the pivot shifts with the motion. The
// character jumps on every grounded frame in which the look joystick's tap count is 2.
public class PlayerRelativeControl : MonoBehaviour
{
    public Joystick moveStick;
    public Joystick lookStick;
    public Transform pivotTransform;
    public Transform ownTransform;
    public CharacterController controller;
    public float forwardSpeed = 4.0f;
    public float backwardSpeed = 1.0f;
    public float sidestepSpeed = 1.0f;
    public float jumpSpeed = 8.0f;
    public float airControl = 0.25f;
    public Vector2 turnSpeed = new Vector2(50, 25);
    public Vector3 pivotVelocity = Vector3.zero;
    public Vector3 velocity = Vector3.zero;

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

    public virtual void Update()
    {
        Vector2 stick = moveStick.stickPosition;
        Vector3 movement = ownTransform.TransformDirection(new Vector3(stick.x, 0, stick.y));
        movement.y = 0;
        movement.Normalize();

        Vector3 pivotTarget = Vector3.zero;
        Vector2 absolute = new Vector2(Mathf.Abs(stick.x), Mathf.Abs(stick.y));
        if (absolute.x >= absolute.y)
        {
            movement *= sidestepSpeed * absolute.x;
            pivotTarget.x = -stick.x * 0.5f;
        }
        else if (stick.y > 0)
        {
            movement *= forwardSpeed * absolute.y;
        }
        else
        {
            movement *= backwardSpeed * absolute.y;
            pivotTarget.z = stick.y * 0.75f;
        }

        bool grounded = controller.isGrounded;
        if (grounded)
        {
            if (lookStick.tapTotal == 2)
            {
                velocity = controller.velocity;
                velocity.y = jumpSpeed;
            }
        }
        else
        {
            velocity.y += Physics.gravity.y * Time.deltaTime;
            pivotTarget.z = -jumpSpeed * 0.25f;
            movement.x *= airControl;
            movement.z *= airControl;
        }

        movement += velocity;
        movement += Physics.gravity;
        movement *= Time.deltaTime;
        controller.Move(movement);
        if (controller.isGrounded)
            velocity = Vector3.zero;

        Vector3 pivotPosition = pivotTransform.localPosition;
        pivotPosition.x = StockMath.SmoothDamp(pivotPosition.x, pivotTarget.x, ref pivotVelocity.x, 0.3f);
        pivotPosition.z = StockMath.SmoothDamp(pivotPosition.z, pivotTarget.z, ref pivotVelocity.z, 0.5f);
        pivotTransform.localPosition = pivotPosition;

        if (grounded)
        {
            Vector2 look = lookStick.stickPosition;
            Vector2 turn = new Vector2(look.x * turnSpeed.x, look.y * turnSpeed.y) * Time.deltaTime;
            ownTransform.Rotate(0, turn.x, 0, Space.Global);
            pivotTransform.Rotate(turn.y, 0, 0);
        }
    }

    public virtual void Main()
    {
    }
}
