using QueltEngine;

// A trigger volume just above the landing pad that remembers the craft's velocity as it enters.
public class VelocityChecker : MonoBehaviour
{
    public Vector3 impactVelocity = Vector3.zero;

    void OnTriggerEnter(Collider other)
    {
        if (other.CompareTag(Tags.Craft))
            impactVelocity = other.attachedRigidbody.velocity;
    }

    public Vector3 GetImpactVelocity()
    {
        return impactVelocity;
    }

    // An editor aid (the player never calls it): the checker's icon above it, raised by its height.
    void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position + new Vector3(0, transform.localScale.y, 0), "velocity-checker-icon.png");
    }
}

// A warning that rides on the craft while it falls faster than its descent limit, parked far away
// otherwise.
public class VelocityShield : MonoBehaviour
{
    public PlovexPlayer craft;

    static readonly Vector3 kParking = new Vector3(3000, 0, 90);

    void Awake()
    {
        if (craft == null)
            craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
        // The craft's body is read every frame; without it (or the craft) there is nothing to watch.
        if (craft == null || craft.rigidbody == null)
        {
            MissingParts.LevelCannotBePlayed(craft == null ? "craft" : craft.name + "'s Rigidbody");
            enabled = false;
        }
    }

    void Update()
    {
        float vy = craft.rigidbody.velocity.y;
        transform.position = vy < -craft.descentLimit ? craft.transform.position : kParking;
    }
}
