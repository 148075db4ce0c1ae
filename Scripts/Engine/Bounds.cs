using System;

namespace QueltEngine
{
// An axis-aligned box as centre and extents (half the size), laid out as the engine's AABB.
// Containment, squared distance and the ray test are internal calls.
public partial struct Bounds
{
    const string kFormat = "Center: {0}, Extents: {1}";

    private Vector3 m_Center;
    private Vector3 m_Extents;

    public Bounds(Vector3 center, Vector3 size)
    {
        m_Center = center;
        m_Extents = size * 0.5f;
    }

    public Vector3 center { get { return m_Center; } set { m_Center = value; } }
    public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }

    public Vector3 size
    {
        get { return m_Extents * 2f; }
        set { m_Extents = value * 0.5f; }
    }

    public Vector3 min
    {
        get { return center - extents; }
        set { SetMinMax(value, max); }
    }

    public Vector3 max
    {
        get { return center + extents; }
        set { SetMinMax(min, value); }
    }

    public void SetMinMax(Vector3 min, Vector3 max)
    {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }

    public void Encapsulate(Vector3 point)
    {
        SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
    }

    public void Encapsulate(Bounds bounds)
    {
        Encapsulate(bounds.center - bounds.extents);
        Encapsulate(bounds.center + bounds.extents);
    }

    // amount is the growth of the size, half of it on each side.
    public void Expand(float amount)
    {
        amount *= 0.5f;
        extents += new Vector3(amount, amount, amount);
    }

    public void Expand(Vector3 amount)
    {
        extents += amount * 0.5f;
    }

    // Touching faces count; a not-a-number bound gives false.
    public bool Intersects(Bounds bounds)
    {
        return min.x <= bounds.max.x && max.x >= bounds.min.x && min.y <= bounds.max.y && max.y >= bounds.min.y &&
               min.z <= bounds.max.z && max.z >= bounds.min.z;
    }

    // Both faces included.
    public bool Contains(Vector3 point)
    {
        return Internal_Contains(this, point);
    }

    // 0 inside.
    public float SqrDistance(Vector3 point)
    {
        return Internal_SqrDistance(this, point);
    }

    public bool IntersectRay(Ray ray)
    {
        float distance;
        return Internal_IntersectRay(ref ray, ref this, out distance);
    }

    // distance is where the ray enters the box, negative when its origin lies inside.
    public bool IntersectRay(Ray ray, out float distance)
    {
        return Internal_IntersectRay(ref ray, ref this, out distance);
    }

    static bool Internal_Contains(Bounds m, Vector3 point)
    {
        return INTERNAL_CALL_Internal_Contains(ref m, ref point);
    }

    static float Internal_SqrDistance(Bounds m, Vector3 point)
    {
        return INTERNAL_CALL_Internal_SqrDistance(ref m, ref point);
    }

    static bool Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance)
    {
        return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance);
    }

    public static bool operator ==(Bounds lhs, Bounds rhs)
    {
        return lhs.center == rhs.center && lhs.extents == rhs.extents;
    }

    public static bool operator !=(Bounds lhs, Bounds rhs)
    {
        return !(lhs == rhs);
    }

    public override int GetHashCode()
    {
        return center.GetHashCode() ^ (extents.GetHashCode() << 2);
    }

    public override bool Equals(object other)
    {
        if (!(other is Bounds))
            return false;
        Bounds b = (Bounds)other;
        return center.Equals(b.center) && extents.Equals(b.extents);
    }

    public override string ToString()
    {
        return String.Format(kFormat, m_Center, m_Extents);
    }

    public string ToString(string format)
    {
        return String.Format(kFormat, m_Center.ToString(format), m_Extents.ToString(format));
    }
}
}
