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

// One contact point of a collision, from the receiving side.
public struct ContactPoint
{
    internal Vector3 m_Point;
    internal Vector3 m_Normal;
    internal Collider m_ThisCollider;
    internal Collider m_OtherCollider;

    public Vector3 point { get { return m_Point; } }
    public Vector3 normal { get { return m_Normal; } }
    public Collider thisCollider { get { return m_ThisCollider; } }
    public Collider otherCollider { get { return m_OtherCollider; } }
}

// One hit of a ray or sweep.
public partial struct RaycastHit
{
    private Vector3 m_Point;
    private Vector3 m_Normal;
    private uint m_FaceID;
    private float m_Distance;
    private Vector2 m_UV;
    private Collider m_Collider;

    public Vector3 point { get { return m_Point; } set { m_Point = value; } }
    public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
    public float distance { get { return m_Distance; } set { m_Distance = value; } }
    public int triangleIndex { get { return (int)m_FaceID; } }
    public Vector3 barycentricCoordinate
    {
        get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
        set { m_UV = new Vector2(value.y, value.z); }
    }
    public Collider collider { get { return m_Collider; } }
    public Rigidbody rigidbody { get { return collider != null ? collider.attachedRigidbody : null; } }
    public Transform transform
    {
        get
        {
            Rigidbody body = rigidbody;
            if (body != null)
                return body.transform;
            if (collider != null)
                return collider.transform;
            return null;
        }
    }
    // Primitive colliders have no texture coordinates: (0, 0).
    public Vector2 textureCoord { get { Vector2 value; INTERNAL_CALL_CalculateRaycastTexCoord(collider, ref m_UV, ref m_Point, m_FaceID, 0, out value); return value; } }
    public Vector2 textureCoord2 { get { Vector2 value; INTERNAL_CALL_CalculateRaycastTexCoord(collider, ref m_UV, ref m_Point, m_FaceID, 1, out value); return value; } }
    public Vector2 textureCoord1 { get { return textureCoord2; } }
}
}
