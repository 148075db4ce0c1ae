using System;

namespace QueltEngine
{
// Two floats x, y: screen and touch positions, deltas, texture coordinates. Laid out as the engine's
// Vector2f. The same thresholds and approximate equality as Vector3.
public partial struct Vector2
{
    const string kFormat = "({0:F1}, {1:F1})";
    const string kComponentsFormat = "({0}, {1})";

    public float x;
    public float y;

    public Vector2(float x, float y)
    {
        this.x = x;
        this.y = y;
    }

    public static Vector2 zero { get { return new Vector2(0f, 0f); } }
    public static Vector2 one { get { return new Vector2(1f, 1f); } }
    public static Vector2 up { get { return new Vector2(0f, 1f); } }
    public static Vector2 right { get { return new Vector2(1f, 0f); } }

    public float this[int index]
    {
        get
        {
            switch (index)
            {
            case 0: return x;
            case 1: return y;
            default: throw new IndexOutOfRangeException("Invalid Vector2 index!");
            }
        }
        set
        {
            switch (index)
            {
            case 0: x = value; break;
            case 1: y = value; break;
            default: throw new IndexOutOfRangeException("Invalid Vector2 index!");
            }
        }
    }

    public float magnitude { get { return Mathf.Sqrt(x * x + y * y); } }
    public float sqrMagnitude { get { return x * x + y * y; } }

    public Vector2 normalized
    {
        get
        {
            Vector2 copy = new Vector2(x, y);
            copy.Normalize();
            return copy;
        }
    }

    public float SqrMagnitude()
    {
        return x * x + y * y;
    }

    public static float SqrMagnitude(Vector2 a)
    {
        return a.x * a.x + a.y * a.y;
    }

    public void Normalize()
    {
        float length = magnitude;
        if (length > Vector3.kEpsilon)
        {
            this = this / length;
        }
        else
        {
            x = 0f;
            y = 0f;
        }
    }

    public void Scale(Vector2 scale)
    {
        x *= scale.x;
        y *= scale.y;
    }

    public static Vector2 Scale(Vector2 a, Vector2 b)
    {
        return new Vector2(a.x * b.x, a.y * b.y);
    }

    public static Vector2 Lerp(Vector2 from, Vector2 to, float t)
    {
        t = Mathf.Clamp01(t);
        return new Vector2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }

    public static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
    {
        Vector2 delta = target - current;
        float length = delta.magnitude;
        if (length <= maxDistanceDelta || length == 0f)
            return target;
        return current + delta / length * maxDistanceDelta;
    }

    public static float Dot(Vector2 lhs, Vector2 rhs)
    {
        return lhs.x * rhs.x + lhs.y * rhs.y;
    }

    // In degrees.
    public static float Angle(Vector2 from, Vector2 to)
    {
        return Mathf.Acos(Mathf.Clamp(Dot(from.normalized, to.normalized), -1f, 1f)) * Vector3.kRadiansToDegrees;
    }

    public static float Distance(Vector2 a, Vector2 b)
    {
        return (a - b).magnitude;
    }

    public static Vector2 ClampMagnitude(Vector2 vector, float maxLength)
    {
        if (vector.sqrMagnitude > maxLength * maxLength)
            return vector.normalized * maxLength;
        return vector;
    }

    public static Vector2 Min(Vector2 lhs, Vector2 rhs)
    {
        return new Vector2(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y));
    }

    public static Vector2 Max(Vector2 lhs, Vector2 rhs)
    {
        return new Vector2(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y));
    }

    public override int GetHashCode()
    {
        return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2);
    }

    public override bool Equals(object other)
    {
        if (!(other is Vector2))
            return false;
        Vector2 v = (Vector2)other;
        return x.Equals(v.x) && y.Equals(v.y);
    }

    public override string ToString()
    {
        return String.Format(kFormat, x, y);
    }

    public string ToString(string format)
    {
        return String.Format(kComponentsFormat, x.ToString(format), y.ToString(format));
    }

    public static Vector2 operator +(Vector2 a, Vector2 b)
    {
        return new Vector2(a.x + b.x, a.y + b.y);
    }

    public static Vector2 operator -(Vector2 a, Vector2 b)
    {
        return new Vector2(a.x - b.x, a.y - b.y);
    }

    public static Vector2 operator -(Vector2 a)
    {
        return new Vector2(-a.x, -a.y);
    }

    public static Vector2 operator *(Vector2 a, float d)
    {
        return new Vector2(a.x * d, a.y * d);
    }

    public static Vector2 operator *(float d, Vector2 a)
    {
        return new Vector2(a.x * d, a.y * d);
    }

    public static Vector2 operator /(Vector2 a, float d)
    {
        return new Vector2(a.x / d, a.y / d);
    }

    public static bool operator ==(Vector2 lhs, Vector2 rhs)
    {
        return SqrMagnitude(lhs - rhs) < Vector3.kEqualityTolerance;
    }

    public static bool operator !=(Vector2 lhs, Vector2 rhs)
    {
        return SqrMagnitude(lhs - rhs) >= Vector3.kEqualityTolerance;
    }

    public static implicit operator Vector2(Vector3 v)
    {
        return new Vector2(v.x, v.y);
    }

    public static implicit operator Vector3(Vector2 v)
    {
        return new Vector3(v.x, v.y, 0f);
    }
}
}
