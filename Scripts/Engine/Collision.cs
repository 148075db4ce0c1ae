using System.Collections;

namespace QueltEngine
{
// What a script receives in OnCollisionEnter, OnCollisionStay and OnCollisionExit, seen from the
// receiving side: the other side's body and collider, the other side's velocity minus the receiver's,
// and the contact points with the receiver's collider first. The engine fills the fields.
public class Collision : IEnumerable
{
    internal Vector3 m_RelativeVelocity;
    internal Rigidbody m_Rigidbody;
    internal Collider m_Collider;
    internal ContactPoint[] m_Contacts;

    public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
    public Rigidbody rigidbody { get { return m_Rigidbody; } }
    public Collider collider { get { return m_Collider; } }
    public ContactPoint[] contacts { get { return m_Contacts; } }

    public Transform transform { get { return rigidbody != null ? rigidbody.transform : collider.transform; } }
    public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; } }
    public Component other { get { return m_Rigidbody != null ? (Component)m_Rigidbody : m_Collider; } }

    public IEnumerator GetEnumerator() { return contacts.GetEnumerator(); }

    // The summed forces do not reach scripts: the impact reads as the relative velocity.
    public Vector3 impactForceSum { get { return relativeVelocity; } }
    public Vector3 frictionForceSum { get { return Vector3.zero; } }
}
}
