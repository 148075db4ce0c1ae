using QueltEngine;

// Keeps its object behind and above a target, with damped yaw and height, looking at the target.
public class SmoothFollow : MonoBehaviour
{
    public Transform followTarget;
    public float followDistance = 10.0f;
    public float followHeight = 5.0f;
    public float heightDamping = 2.0f;
    public float yawDamping = 3.0f;

    public virtual void LateUpdate()
    {
        if (!followTarget)
            return;
        float wantedYaw = followTarget.eulerAngles.y;
        float wantedHeight = followTarget.position.y + followHeight;
        float yaw = transform.eulerAngles.y;
        float height = transform.position.y;

        yaw = Mathf.LerpAngle(yaw, wantedYaw, yawDamping * Time.deltaTime);
        height = Mathf.Lerp(height, wantedHeight, heightDamping * Time.deltaTime);

        Vector3 position = followTarget.position - Quaternion.Euler(0, yaw, 0) * Vector3.forward * followDistance;
        position.y = height;
        transform.position = position;
        transform.LookAt(followTarget);
    }

    public virtual void Main()
    {
    }
}
