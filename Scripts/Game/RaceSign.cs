using QueltEngine;

// A sign beside a race course that topples when told to (`Fall`).
[RequireComponent(typeof(Rigidbody))]
public class RaceSign : MonoBehaviour
{
    void Awake()
    {
        rigidbody.Sleep();
    }

    public void Fall()
    {
        rigidbody.AddRelativeTorque(new Vector3(0, 0, 1));
        rigidbody.WakeUp();
    }
}
