using QueltEngine;

// Walks a character in its own frame from a move joystick; it looks by a second joystick or, without
// one, by tilting the device. A double tap on the look joystick (or the move joystick, without one)
// jumps.
public class FirstPersonControl : MonoBehaviour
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
    public float tiltRaiseThreshold = 0.6f;
    public float tiltLowerThreshold = 0.4f;
    public float tiltSideMinimum = 0.1f;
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
        if (lookStick)
            lookStick.Disable();
        enabled = false;
    }

    // The look rate the device's tilt asks for: tipped towards or away from the player raises or
    // lowers the view, tipped sideways turns it.
    public virtual Vector2 TiltReading(Vector3 acceleration)
    {
        Vector2 reading = Vector2.zero;
        if (acceleration.z < 0 && acceleration.x < 0)
        {
            float tip = Mathf.Abs(acceleration.x);
            if (tip >= tiltRaiseThreshold)
                reading.y = (tip - tiltRaiseThreshold) / (1 - tiltRaiseThreshold);
            else if (tip <= tiltLowerThreshold)
                reading.y = -(tiltLowerThreshold - tip) / tiltLowerThreshold;
        }
        if (Mathf.Abs(acceleration.y) >= tiltSideMinimum)
            reading.x = -(acceleration.y - tiltSideMinimum) / (1 - tiltSideMinimum);
        return reading;
    }

    public virtual void Update()
    {
        Vector2 stick = moveStick.stickPosition;
        Vector3 movement = ownTransform.TransformDirection(new Vector3(stick.x, 0, stick.y));
        movement.y = 0;
        movement.Normalize();
        Vector2 absolute = new Vector2(Mathf.Abs(stick.x), Mathf.Abs(stick.y));
        if (absolute.x >= absolute.y)
            movement *= sidestepSpeed * absolute.x;
        else if (stick.y > 0)
            movement *= forwardSpeed * absolute.y;
        else
            movement *= backwardSpeed * absolute.y;

        bool grounded = controller.isGrounded;
        if (grounded)
        {
            Joystick jumpPad = lookStick ? lookStick : moveStick;
            if (!jumpPad.IsFingerDown())
                jumpArmed = true;
            if (jumpArmed && jumpPad.tapTotal >= 2)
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

        if (grounded)
        {
            Vector2 look = lookStick ? lookStick.stickPosition : TiltReading(Input.acceleration);
            Vector2 turn = new Vector2(look.x * turnSpeed.x, look.y * turnSpeed.y) * Time.deltaTime;
            ownTransform.Rotate(0, turn.x, 0, Space.Global);
            pivotTransform.Rotate(-turn.y, 0, 0);
        }
    }

    public virtual void Main()
    {
    }
}
