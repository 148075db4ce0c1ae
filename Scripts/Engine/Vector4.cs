using System;

namespace QueltEngine
{
// Four floats x, y, z, w: homogeneous points, matrix rows and columns, shader vectors. Laid out as
// the engine's Vector4f. The same thresholds and approximate equality as Vector3.
public partial struct Vector4
{
    // Shared with Quaternion.
    internal const string kFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
    internal const string kComponentsFormat = "({0}, {1}, {2}, {3})";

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

    public Vector4(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        w = 0f;
    }

    public Vector4(float x, float y)
    {
        this.x = x;
        this.y = y;
        z = 0f;
        w = 0f;
    }

    public static Vector4 zero { get { return new Vector4(0f, 0f, 0f, 0f); } }
    public static Vector4 one { get { return new Vector4(1f, 1f, 1f, 1f); } }

    public float this[int index]
    {
        get
        {
            switch (index)
            {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
            default: throw new IndexOutOfRangeException("Index out of range of the four components");
            }
        }
        set
        {
            switch (index)
            {
            case 0: x = value; break;
            case 1: y = value; break;
            case 2: z = value; break;
            case 3: w = value; break;
            default: throw new IndexOutOfRangeException("Index out of range of the four components");
            }
        }
    }

    public float magnitude { get { return Mathf.Sqrt(Dot(this, this)); } }
    public float sqrMagnitude { get { return Dot(this, this); } }
    public Vector4 normalized { get { return Normalize(this); } }

    public static float Dot(Vector4 a, Vector4 b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    public static float Magnitude(Vector4 a)
    {
        return Mathf.Sqrt(Dot(a, a));
    }

    public static float SqrMagnitude(Vector4 a)
    {
        return Dot(a, a);
    }

    public float SqrMagnitude()
    {
        return Dot(this, this);
    }

    public static Vector4 Normalize(Vector4 a)
    {
        float length = Magnitude(a);
        if (length > Vector3.kEpsilon)
            return a / length;
        return zero;
    }

    public void Normalize()
    {
        this = Normalize(this);
    }

    public void Scale(Vector4 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
        w *= scale.w;
    }

    public static Vector4 Scale(Vector4 a, Vector4 b)
    {
        return new Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
    }

    public static Vector4 Lerp(Vector4 from, Vector4 to, float t)
    {
        t = Mathf.Clamp01(t);
        return new Vector4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                           from.w + (to.w - from.w) * t);
    }

    public static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta)
    {
        Vector4 delta = target - current;
        float length = delta.magnitude;
        if (length <= maxDistanceDelta || length == 0f)
            return target;
        return current + delta / length * maxDistanceDelta;
    }

    // Unlike Vector3.Project there is no zero test: onto a zero vector the result is not a number.
    public static Vector4 Project(Vector4 a, Vector4 b)
    {
        return b * Dot(a, b) / Dot(b, b);
    }

    public static float Distance(Vector4 a, Vector4 b)
    {
        return Magnitude(a - b);
    }

    public static Vector4 Min(Vector4 lhs, Vector4 rhs)
    {
        return new Vector4(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y), Mathf.Min(lhs.z, rhs.z),
                           Mathf.Min(lhs.w, rhs.w));
    }

    public static Vector4 Max(Vector4 lhs, Vector4 rhs)
    {
        return new Vector4(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y), Mathf.Max(lhs.z, rhs.z),
                           Mathf.Max(lhs.w, rhs.w));
    }

    public override int GetHashCode()
    {
        return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2) ^ (FloatBits.Of(w) >> 1);
    }

    public override bool Equals(object other)
    {
        if (!(other is Vector4))
            return false;
        Vector4 v = (Vector4)other;
        return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
    }

    public override string ToString()
    {
        return String.Format(kFormat, new object[] { x, y, z, w });
    }

    public string ToString(string format)
    {
        return String.Format(kComponentsFormat,
                             new object[] { x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format) });
    }

    public static Vector4 operator +(Vector4 a, Vector4 b)
    {
        return new Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    }

    public static Vector4 operator -(Vector4 a, Vector4 b)
    {
        return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    }

    public static Vector4 operator -(Vector4 a)
    {
        return new Vector4(-a.x, -a.y, -a.z, -a.w);
    }

    public static Vector4 operator *(Vector4 a, float d)
    {
        return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
    }

    public static Vector4 operator *(float d, Vector4 a)
    {
        return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
    }

    public static Vector4 operator /(Vector4 a, float d)
    {
        return new Vector4(a.x / d, a.y / d, a.z / d, a.w / d);
    }

    public static bool operator ==(Vector4 lhs, Vector4 rhs)
    {
        return SqrMagnitude(lhs - rhs) < Vector3.kEqualityTolerance;
    }

    public static bool operator !=(Vector4 lhs, Vector4 rhs)
    {
        return SqrMagnitude(lhs - rhs) >= Vector3.kEqualityTolerance;
    }

    // w = 0: a point converted this way is a direction to Matrix4x4 * Vector4.
    public static implicit operator Vector4(Vector3 v)
    {
        return new Vector4(v.x, v.y, v.z, 0f);
    }

    public static implicit operator Vector3(Vector4 v)
    {
        return new Vector3(v.x, v.y, v.z);
    }
}
}
