using System;

namespace QueltEngine
{
// A colour as four floats r, g, b, a, nominally 0..1 but never clamped; laid out as the engine's
// ColorRGBAf. It compares and hashes through its Vector4 form.
public partial struct Color
{
    const string kFormat = "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})";
    const string kComponentsFormat = "RGBA({0}, {1}, {2}, {3})";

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

    public Color(float r, float g, float b)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        a = 1f;
    }

    public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
    public static Color green { get { return new Color(0f, 1f, 0f, 1f); } }
    public static Color blue { get { return new Color(0f, 0f, 1f, 1f); } }
    public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
    public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }
    // 235/255 and 4/255.
    public static Color yellow { get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); } }
    public static Color cyan { get { return new Color(0f, 1f, 1f, 1f); } }
    public static Color magenta { get { return new Color(1f, 0f, 1f, 1f); } }
    public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
    public static Color grey { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
    public static Color clear { get { return new Color(0f, 0f, 0f, 0f); } }

    // 0 r, 1 g, 2 b, 3 a, checked as Vector4 checks its components.
    public float this[int index]
    {
        get { return ((Vector4)this)[index]; }
        set
        {
            Vector4 v = this;
            v[index] = value;
            this = v;
        }
    }

    // Luminance; alpha is ignored.
    public float grayscale { get { return 0.299f * r + 0.587f * g + 0.114f * b; } }

    public static Color Lerp(Color a, Color b, float t)
    {
        return Vector4.Lerp(a, b, t);
    }

    public override int GetHashCode()
    {
        return ((Vector4)this).GetHashCode();
    }

    public override bool Equals(object other)
    {
        if (!(other is Color))
            return false;
        Color c = (Color)other;
        return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
    }

    public override string ToString()
    {
        return String.Format(kFormat, new object[] { r, g, b, a });
    }

    public string ToString(string format)
    {
        return String.Format(kComponentsFormat,
                             new object[] { r.ToString(format), g.ToString(format), b.ToString(format), a.ToString(format) });
    }

    // The arithmetic is Vector4's on all four components, alpha included.
    public static Color operator +(Color a, Color b)
    {
        return (Vector4)a + (Vector4)b;
    }

    public static Color operator -(Color a, Color b)
    {
        return (Vector4)a - (Vector4)b;
    }

    public static Color operator *(Color a, Color b)
    {
        return Vector4.Scale(a, b);
    }

    public static Color operator *(Color a, float b)
    {
        return (Vector4)a * b;
    }

    public static Color operator *(float b, Color a)
    {
        return (Vector4)a * b;
    }

    public static Color operator /(Color a, float b)
    {
        return (Vector4)a / b;
    }

    public static bool operator ==(Color lhs, Color rhs)
    {
        return (Vector4)lhs == (Vector4)rhs;
    }

    public static bool operator !=(Color lhs, Color rhs)
    {
        return (Vector4)lhs != (Vector4)rhs;
    }

    public static implicit operator Vector4(Color c)
    {
        return new Vector4(c.r, c.g, c.b, c.a);
    }

    public static implicit operator Color(Vector4 v)
    {
        return new Color(v.x, v.y, v.z, v.w);
    }
}
}
