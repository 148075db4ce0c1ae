using QueltEngine;

// Follows a target in x and y with critically damped smoothing; z is never changed.
public class SmoothFollow2D : MonoBehaviour
{
    public Transform target;
    public float smoothTime = 0.3f;
    public Vector2 followVelocity = Vector2.zero;
    public Transform ownTransform;

    public virtual void Start()
    {
        ownTransform = transform;
    }

    public virtual void Update()
    {
        Vector3 position = ownTransform.position;
        position.x = StockMath.SmoothDamp(position.x, target.position.x, ref followVelocity.x, smoothTime);
        ownTransform.position = position;
        position.y = StockMath.SmoothDamp(position.y, target.position.y, ref followVelocity.y, smoothTime);
        ownTransform.position = position;
    }

    public virtual void Main()
    {
    }
}
