using QueltEngine;

// Orbits its object about a target at a fixed distance, steered by the mouse axes.
public class MouseOrbit : MonoBehaviour
{
    public Transform orbitTarget;
    public float orbitDistance = 10.0f;
    public float yawSpeed = 250.0f;
    public float pitchSpeed = 120.0f;
    public int pitchMinLimit = -20;
    public int pitchMaxLimit = 80;
    public float orbitYaw = 0.0f;
    public float orbitPitch = 0.0f;

    public virtual void Start()
    {
        Vector3 angles = transform.eulerAngles;
        orbitYaw = angles.y;
        orbitPitch = angles.x;
        if (rigidbody)
            rigidbody.freezeRotation = true;
    }

    public virtual void LateUpdate()
    {
        if (!orbitTarget)
            return;
        // The gains are per frame of 0.02 s, not scaled by the frame's length.
        orbitYaw += Input.GetAxis(StockNames.MouseXAxis) * yawSpeed * 0.02f;
        orbitPitch -= Input.GetAxis(StockNames.MouseYAxis) * pitchSpeed * 0.02f;
        orbitPitch = ClampAngle(orbitPitch, pitchMinLimit, pitchMaxLimit);

        Quaternion rotation = Quaternion.Euler(orbitPitch, orbitYaw, 0);
        Vector3 position = rotation * new Vector3(0, 0, -orbitDistance) + orbitTarget.position;
        transform.rotation = rotation;
        transform.position = position;
    }

    // One correction each way, not a full wrap.
    public static float ClampAngle(float angle, float min, float max)
    {
        if (angle < -360)
            angle += 360;
        if (angle > 360)
            angle -= 360;
        return Mathf.Clamp(angle, min, max);
    }

    public virtual void Main()
    {
    }
}
