using QueltEngine;

// Turns the input axes into the motor's input, relative to the character's own facing.
public class FPSInputController : MonoBehaviour
{
    public CharacterMotor motor;

    public virtual void Awake()
    {
        motor = GetComponent<CharacterMotor>();
    }

    public virtual void Update()
    {
        Vector3 direction = MotorInputShaping.Shape(new Vector3(Input.GetAxis("Horizontal"), 0, Input.GetAxis("Vertical")));
        motor.moveInput = transform.rotation * direction;
        motor.jumpInput = Input.GetButton("Jump");
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
