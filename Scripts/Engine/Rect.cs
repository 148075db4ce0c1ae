using System;

namespace QueltEngine
{
// An axis-aligned rectangle in screen or GUI coordinates: x and y are its minimum corner. Laid out as
// the engine's Rectf.
public partial struct Rect
{
    const string kFormat = "(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})";
    const string kComponentsFormat = "(x:{0}, y:{1}, width:{2}, height:{3})";

    private float m_XMin;
    private float m_YMin;
    private float m_Width;
    private float m_Height;

    public Rect(float left, float top, float width, float height)
    {
        m_XMin = left;
        m_YMin = top;
        m_Width = width;
        m_Height = height;
    }

    public Rect(Rect source)
    {
        m_XMin = source.m_XMin;
        m_YMin = source.m_YMin;
        m_Width = source.m_Width;
        m_Height = source.m_Height;
    }

    public static Rect MinMaxRect(float left, float top, float right, float bottom)
    {
        return new Rect(left, top, right - left, bottom - top);
    }

    public float x { get { return m_XMin; } set { m_XMin = value; } }
    public float y { get { return m_YMin; } set { m_YMin = value; } }
    public float width { get { return m_Width; } set { m_Width = value; } }
    public float height { get { return m_Height; } set { m_Height = value; } }

    // Moving the minimum edge keeps the opposite edge where it was.
    public float xMin
    {
        get { return m_XMin; }
        set
        {
            float old = m_XMin;
            m_XMin = value;
            m_Width = m_Width + old - m_XMin;
        }
    }

    public float yMin
    {
        get { return m_YMin; }
        set
        {
            float old = m_YMin;
            m_YMin = value;
            m_Height = m_Height + old - m_YMin;
        }
    }

    // Moving the maximum edge changes the size only.
    public float xMax
    {
        get { return m_Width + m_XMin; }
        set { m_Width = value - m_XMin; }
    }

    public float yMax
    {
        get { return m_Height + m_YMin; }
        set { m_Height = value - m_YMin; }
    }

    // The older members.
    public float left { get { return m_XMin; } }
    public float top { get { return m_YMin; } }
    public float right { get { return m_XMin + m_Width; } }
    public float bottom { get { return m_YMin + m_Height; } }

    // The left and top edges are inside, the right and bottom ones outside.
    public bool Contains(Vector2 point)
    {
        return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
    }

    // z is ignored.
    public bool Contains(Vector3 point)
    {
        return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
    }

    // Exact: 0 and -0 are equal, a not-a-number field is unequal even to itself.
    public static bool operator ==(Rect lhs, Rect rhs)
    {
        return lhs.x == rhs.x && lhs.y == rhs.y && lhs.width == rhs.width && lhs.height == rhs.height;
    }

    public static bool operator !=(Rect lhs, Rect rhs)
    {
        return lhs.x != rhs.x || lhs.y != rhs.y || lhs.width != rhs.width || lhs.height != rhs.height;
    }

    public override int GetHashCode()
    {
        return FloatBits.Of(x) ^ (FloatBits.Of(width) << 2) ^ (FloatBits.Of(y) >> 2) ^ (FloatBits.Of(height) >> 1);
    }

    public override bool Equals(object other)
    {
        if (!(other is Rect))
            return false;
        Rect r = (Rect)other;
        return x.Equals(r.x) && y.Equals(r.y) && width.Equals(r.width) && height.Equals(r.height);
    }

    public override string ToString()
    {
        return String.Format(kFormat, new object[] { x, y, width, height });
    }

    public string ToString(string format)
    {
        return String.Format(kComponentsFormat, new object[] { x.ToString(format), y.ToString(format),
                                                               width.ToString(format), height.ToString(format) });
    }
}
}
