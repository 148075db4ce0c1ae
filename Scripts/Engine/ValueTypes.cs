using System;

// The math value types as the engine's records lay them out, field for field; internal calls read and
// write them in place. Their arithmetic comes with the math API.
namespace QueltEngine
{
public partial struct Vector2
{
    public float x;
    public float y;

    public Vector2(float x, float y)
    {
        this.x = x;
        this.y = y;
    }
}

public partial struct Vector3
{
    public float x;
    public float y;
    public float z;

    public Vector3(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }
}

public partial struct Vector4
{
    public float x;
    public float y;
    public float z;
    public float w;

    public Vector4(float x, float y, float z, float w)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        this.w = w;
    }
}

public partial struct Quaternion
{
    public float x;
    public float y;
    public float z;
    public float w;

    public Quaternion(float x, float y, float z, float w)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        this.w = w;
    }
}

public partial struct Color
{
    public float r;
    public float g;
    public float b;
    public float a;

    public Color(float r, float g, float b, float a)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        this.a = a;
    }
}

public partial struct Color32
{
    public byte r;
    public byte g;
    public byte b;
    public byte a;

    public Color32(byte r, byte g, byte b, byte a)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        this.a = a;
    }
}

// Column by column: element (row r, column c) is m<r><c> at position r + 4c.
public partial struct Matrix4x4
{
    public float m00;
    public float m10;
    public float m20;
    public float m30;
    public float m01;
    public float m11;
    public float m21;
    public float m31;
    public float m02;
    public float m12;
    public float m22;
    public float m32;
    public float m03;
    public float m13;
    public float m23;
    public float m33;
}

public partial struct Rect
{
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

    public float x { get { return m_XMin; } set { m_XMin = value; } }
    public float y { get { return m_YMin; } set { m_YMin = value; } }
    public float width { get { return m_Width; } set { m_Width = value; } }
    public float height { get { return m_Height; } set { m_Height = value; } }
}

public partial struct Bounds
{
    private Vector3 m_Center;
    private Vector3 m_Extents;

    public Vector3 center { get { return m_Center; } set { m_Center = value; } }
    public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
}

public partial struct Ray
{
    private Vector3 m_Origin;
    private Vector3 m_Direction;

    public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
}

public partial struct Plane
{
    private Vector3 m_Normal;
    private float m_Distance;

    public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
    public float distance { get { return m_Distance; } set { m_Distance = value; } }
}
}
