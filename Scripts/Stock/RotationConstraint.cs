using QueltEngine;

// Keeps its object's local rotation about one axis between two angles.
public class RotationConstraint : MonoBehaviour
{
    public int axis = 0;
    public float minAngle = 0.0f;
    public float maxAngle = 0.0f;
    public Vector3 axisVector;
    public Quaternion minRotation;
    public Quaternion maxRotation;
    public float range;
    public Transform ownTransform;

    public virtual void Start()
    {
        ownTransform = transform;
        axisVector = axis == 0 ? Vector3.right : axis == 1 ? Vector3.up : Vector3.forward;
        minRotation = ownTransform.localRotation * Quaternion.AngleAxis(minAngle, axisVector);
        maxRotation = ownTransform.localRotation * Quaternion.AngleAxis(maxAngle, axisVector);
        range = maxAngle - minAngle;
    }

    public virtual void LateUpdate()
    {
        Quaternion about = Quaternion.AngleAxis(ownTransform.localEulerAngles[axis], axisVector);
        float fromMin = Quaternion.Angle(about, minRotation);
        float fromMax = Quaternion.Angle(about, maxRotation);
        if (fromMin <= range && fromMax <= range)
            return;
        Vector3 euler = ownTransform.localEulerAngles;
        euler[axis] = fromMin > fromMax ? maxRotation.eulerAngles[axis] : minRotation.eulerAngles[axis];
        ownTransform.localEulerAngles = euler;
    }

    public virtual void Main()
    {
    }
}
