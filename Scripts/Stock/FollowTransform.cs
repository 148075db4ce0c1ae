using QueltEngine;

// Copies another object's position every frame, and optionally its facing.
public class FollowTransform : MonoBehaviour
{
    public Transform target;
    public bool copyForward = false;
    public Transform ownTransform;

    public virtual void Start()
    {
        ownTransform = transform;
    }

    public virtual void Update()
    {
        ownTransform.position = target.position;
        if (copyForward)
            ownTransform.forward = target.forward;
    }

    public virtual void Main()
    {
    }
}
