namespace QueltEngine
{
// A plane as a unit normal and a signed distance: it holds the points p with Dot(normal, p) +
// distance = 0, and distances are positive on the side the normal points to. Laid out as the
// engine's Plane.
public partial struct Plane
{
    private Vector3 m_Normal;
    private float m_Distance;

    // The distance comes from the normalised normal, so inPoint lies on the plane whatever the
    // length of inNormal.
    public Plane(Vector3 inNormal, Vector3 inPoint)
    {
        m_Normal = Vector3.Normalize(inNormal);
        m_Distance = -Vector3.Dot(m_Normal, inPoint);
    }

    public Plane(Vector3 inNormal, float d)
    {
        m_Normal = Vector3.Normalize(inNormal);
        m_Distance = d;
    }

    // Through three points; the normal follows the winding a, b, c.
    public Plane(Vector3 a, Vector3 b, Vector3 c)
    {
        m_Normal = Vector3.Normalize(Vector3.Cross(b - a, c - a));
        m_Distance = -Vector3.Dot(m_Normal, a);
    }

    // Neither setter normalises.
    public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
    public float distance { get { return m_Distance; } set { m_Distance = value; } }

    public void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint)
    {
        this = new Plane(inNormal, inPoint);
    }

    public void Set3Points(Vector3 a, Vector3 b, Vector3 c)
    {
        this = new Plane(a, b, c);
    }

    public float GetDistanceToPoint(Vector3 p)
    {
        return Vector3.Dot(m_Normal, p) + m_Distance;
    }

    // True on the side the normal points to.
    public bool GetSide(Vector3 p)
    {
        return Vector3.Dot(m_Normal, p) + m_Distance > 0f;
    }

    // Both points strictly on the same side; a point on the plane (or a not-a-number distance) is on
    // neither.
    public bool SameSide(Vector3 a, Vector3 b)
    {
        float da = GetDistanceToPoint(a);
        float db = GetDistanceToPoint(b);
        return (da > 0f && db > 0f) || (da < 0f && db < 0f);
    }

    // False with enter 0 for a ray parallel to the plane; a hit behind the origin sets a negative enter
    // and answers false.
    public bool Raycast(Ray ray, out float enter)
    {
        float vdot = Vector3.Dot(ray.direction, m_Normal);
        float ndot = -Vector3.Dot(ray.origin, m_Normal) - m_Distance;
        if (Mathf.Approximately(vdot, 0f))
        {
            enter = 0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0f;
    }
}
}
