using QueltEngine;

// Any rigid body kept afloat by the buoyancy step in every physics step.
public class Floater : MonoBehaviour
{
    public float waterLevel = 0.0f;
    public float floatHeight = 0.0f;
    public Vector3 buoyancyOffset = Vector3.zero;
    public float bounceDamp = 0.0f;

    bool toldNoLift = false;

    void FixedUpdate()
    {
        // Without its body nothing keeps it afloat, and nothing needs to: the step ends for good.
        Rigidbody body = rigidbody;
        if (body == null)
        {
            MissingParts.ReportComponent(this, "Rigidbody");
            enabled = false;
            return;
        }
        if (!Buoyancy.Apply(transform, body, waterLevel, floatHeight, buoyancyOffset, bounceDamp) && !toldNoLift)
        {
            toldNoLift = true;
            Debug.Log("Floater " + name + " has floatHeight " + floatHeight + ": no lift");
        }
    }
}
