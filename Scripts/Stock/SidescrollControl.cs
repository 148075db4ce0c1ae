using QueltEngine;

// Moves a character along the world x axis from a move joystick and jumps on a second pad, which
// must be released between jumps.
public class SidescrollControl : MonoBehaviour
{
    public Joystick moveStick;
    public Joystick jumpStick;
    public Transform ownTransform;
    public CharacterController controller;
    public float forwardSpeed = 4.0f;
    public float backwardSpeed = 4.0f;
    public float jumpSpeed = 16.0f;
    public float airControl = 0.25f;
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
        jumpStick.Disable();
        enabled = false;
    }

    public virtual void Update()
    {
        float stickX = moveStick.stickPosition.x;
        Vector3 movement = Vector3.right * (stickX > 0 ? forwardSpeed : backwardSpeed) * stickX;

        if (controller.isGrounded)
        {
            if (!jumpStick.IsFingerDown())
                jumpArmed = true;
            if (jumpArmed && jumpStick.IsFingerDown())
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
        }

        movement += velocity;
        movement += Physics.gravity;
        movement *= Time.deltaTime;
        controller.Move(movement);
        if (controller.isGrounded)
            velocity = Vector3.zero;
    }

    public virtual void Main()
    {
    }
}
