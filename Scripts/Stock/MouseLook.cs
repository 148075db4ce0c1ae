using QueltEngine;

// Which mouse axes turn a MouseLook's object.
public enum LookAxes
{
    BothAxes = 0,
    HorizontalOnly = 1,
    VerticalOnly = 2,
}

// Turns its object with the mouse axes (touch drags on the handheld): a first-person look. The pitch
// is kept here, not read back from the transform, so it accumulates without wrapping round.
public class MouseLook : MonoBehaviour
{
    public int lookAxes = (int)LookAxes.BothAxes;
    public float horizontalSensitivity = 15.0f;
    public float verticalSensitivity = 15.0f;
    public float pitchMin = -60.0f;
    public float pitchMax = 60.0f;
    public float pitch = 0.0f;

    public virtual void Start()
    {
        // Physics must not fight the script over the rotation.
        if (rigidbody)
            rigidbody.freezeRotation = true;
    }

    public virtual void Update()
    {
        if (lookAxes == (int)LookAxes.BothAxes)
        {
            float yaw = transform.localEulerAngles.y + Input.GetAxis(StockNames.MouseXAxis) * horizontalSensitivity;
            AddPitch();
            transform.localEulerAngles = new Vector3(-pitch, yaw, 0);
        }
        else if (lookAxes == (int)LookAxes.HorizontalOnly)
        {
            transform.Rotate(0, Input.GetAxis(StockNames.MouseXAxis) * horizontalSensitivity, 0);
        }
        else
        {
            AddPitch();
            transform.localEulerAngles = new Vector3(-pitch, transform.localEulerAngles.y, 0);
        }
    }

    void AddPitch()
    {
        pitch += Input.GetAxis(StockNames.MouseYAxis) * verticalSensitivity;
        pitch = Mathf.Clamp(pitch, pitchMin, pitchMax);
    }

    public virtual void Main()
    {
    }
}
