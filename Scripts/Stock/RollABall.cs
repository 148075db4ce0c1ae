using QueltEngine;

// Rolls a rigid-body ball by tilting the device, turning it as far as it rolled.
public class RollABall : MonoBehaviour
{
    public Vector3 tilt = Vector3.zero;
    public float speed = 0.0f;
    public float circumference = 0.0f;
    public Vector3 lastPosition;

    public virtual void Start()
    {
        circumference = 2 * (float)System.Math.PI * collider.bounds.extents.x;
        lastPosition = transform.position;
    }

    public virtual void Update()
    {
        Vector3 acceleration = Input.acceleration;
        tilt.x = -acceleration.y;
        tilt.z = acceleration.x;
        rigidbody.AddForce(tilt * speed * Time.deltaTime);
    }

    public virtual void LateUpdate()
    {
        Vector3 travelled = transform.position - lastPosition;
        transform.Rotate(new Vector3(travelled.z, 0, -travelled.x) / circumference * 360, Space.Global);
        lastPosition = transform.position;
    }

    public virtual void Main()
    {
    }
}
