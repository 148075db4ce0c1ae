using QueltEngine;

// Turns its object towards a target, smoothly or at once.
public class SmoothLookAt : MonoBehaviour
{
    public Transform lookTarget;
    public float turnDamping = 6.0f;
    public bool smoothTurn = true;

    public virtual void Start()
    {
        if (rigidbody)
            rigidbody.freezeRotation = true;
    }

    public virtual void LateUpdate()
    {
        if (!lookTarget)
            return;
        if (smoothTurn)
        {
            Quaternion wanted = Quaternion.LookRotation(lookTarget.position - transform.position);
            transform.rotation = Quaternion.Slerp(transform.rotation, wanted, Time.deltaTime * turnDamping);
        }
        else
        {
            transform.LookAt(lookTarget);
        }
    }

    public virtual void Main()
    {
    }
}
