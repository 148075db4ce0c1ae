using System;

namespace QueltEngine
{
// A ray: an origin and a unit direction (normalised on every assignment; zero for a direction of
// length 1e-5 or less). Laid out as the engine's Ray.
public partial struct Ray
{
    const string kFormat = "Origin: {0}, Dir: {1}";

    private Vector3 m_Origin;
    private Vector3 m_Direction;

    public Ray(Vector3 origin, Vector3 direction)
    {
        m_Origin = origin;
        m_Direction = direction.normalized;
    }

    public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }

    public Vector3 direction
    {
        get { return m_Direction; }
        set { m_Direction = value.normalized; }
    }

    public Vector3 GetPoint(float distance)
    {
        return m_Origin + m_Direction * distance;
    }

    public override string ToString()
    {
        return String.Format(kFormat, m_Origin, m_Direction);
    }

    public string ToString(string format)
    {
        return String.Format(kFormat, m_Origin.ToString(format), m_Direction.ToString(format));
    }
}
}
