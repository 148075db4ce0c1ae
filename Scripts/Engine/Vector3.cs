using System;
using System.Runtime.CompilerServices;

namespace QueltEngine
{
// Three floats x, y, z: positions, directions, velocities, scales and Euler angles. Laid out as the
// engine's Vector3f, which internal calls read and write in place. Spherical interpolation, rotation
// towards a target and orthonormalisation are internal calls; everything else is computed here.
public partial struct Vector3
{
    // A length at or below it normalises to zero.
    internal const float kEpsilon = 1E-05f;
    // On the squared length of the difference: closer vectors compare equal.
    internal const float kEqualityTolerance = 9.99999944E-11f;
    internal const float kRadiansToDegrees = 57.29578f;
    const string kFormat = "({0:F1}, {1:F1}, {2:F1})";
    const string kComponentsFormat = "({0}, {1}, {2})";

    public float x;
    public float y;
    public float z;

    // The constructor and the operators below are inlined into scripts' code (other assemblies too):
    // a call each costs more than the arithmetic. They only build vectors, whose float fields round
    // every result as a call's return would.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public Vector3(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    public Vector3(float x, float y)
    {
        this.x = x;
        this.y = y;
        z = 0f;
    }

    public static Vector3 zero { get { return new Vector3(0f, 0f, 0f); } }
    public static Vector3 one { get { return new Vector3(1f, 1f, 1f); } }
    public static Vector3 forward { get { return new Vector3(0f, 0f, 1f); } }
    public static Vector3 back { get { return new Vector3(0f, 0f, -1f); } }
    public static Vector3 up { get { return new Vector3(0f, 1f, 0f); } }
    public static Vector3 down { get { return new Vector3(0f, -1f, 0f); } }
    public static Vector3 right { get { return new Vector3(1f, 0f, 0f); } }
    public static Vector3 left { get { return new Vector3(-1f, 0f, 0f); } }
    // The older name of forward.
    public static Vector3 fwd { get { return new Vector3(0f, 0f, 1f); } }

    public float this[int index]
    {
        get
        {
            switch (index)
            {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
            }
        }
        set
        {
            switch (index)
            {
            case 0: x = value; break;
            case 1: y = value; break;
            case 2: z = value; break;
            default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
            }
        }
    }

    public float magnitude { get { return Mathf.Sqrt(x * x + y * y + z * z); } }
    public float sqrMagnitude { get { return x * x + y * y + z * z; } }
    public Vector3 normalized { get { return Normalize(this); } }

    public void Normalize()
    {
        float length = Magnitude(this);
        if (length > kEpsilon)
            this = this / length;
        else
            this = zero;
    }

    public void Scale(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }

    public override string ToString()
    {
        return String.Format(kFormat, x, y, z);
    }

    public string ToString(string format)
    {
        return String.Format(kComponentsFormat, x.ToString(format), y.ToString(format), z.ToString(format));
    }

    public override int GetHashCode()
    {
        return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2);
    }

    public override bool Equals(object other)
    {
        if (!(other is Vector3))
            return false;
        Vector3 v = (Vector3)other;
        return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z);
    }

    public static Vector3 Lerp(Vector3 from, Vector3 to, float t)
    {
        t = Mathf.Clamp01(t);
        return new Vector3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    }

    // t is clamped to 0..1 by the native side.
    public static Vector3 Slerp(Vector3 from, Vector3 to, float t)
    {
        Vector3 value;
        INTERNAL_CALL_Slerp(ref from, ref to, t, out value);
        return value;
    }

    public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent)
    {
        Internal_OrthoNormalize2(ref normal, ref tangent);
    }

    public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal)
    {
        Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal);
    }

    static void Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b)
    {
        INTERNAL_CALL_Internal_OrthoNormalize2(ref a, ref b);
    }

    static void Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c)
    {
        INTERNAL_CALL_Internal_OrthoNormalize3(ref a, ref b, ref c);
    }

    // Reaches the target exactly once it is within maxDistanceDelta; a negative delta moves away.
    public static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
    {
        Vector3 delta = target - current;
        float length = delta.magnitude;
        if (length <= maxDistanceDelta || length == 0f)
            return target;
        return current + delta / length * maxDistanceDelta;
    }

    public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
    {
        Vector3 value;
        INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta, out value);
        return value;
    }

    // One step of a critically damped spring from current towards target; never passes the target.
    // Every vector operation is an operator here, so each intermediate is rounded to single.
    public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime,
                                     float maxSpeed, float deltaTime)
    {
        smoothTime = Mathf.Max(0.0001f, smoothTime);
        float omega = 2f / smoothTime;
        float step = omega * deltaTime;
        float e = 1f / (1f + step + 0.48f * step * step + 0.235f * step * step * step);
        Vector3 change = current - target;
        Vector3 goal = target;
        float maxChange = maxSpeed * smoothTime;
        change = ClampMagnitude(change, maxChange);
        target = current - change;
        Vector3 temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * e;
        Vector3 output = target + (change + temp) * e;
        if (Dot(goal - current, output - goal) > 0f)
        {
            output = goal;
            currentVelocity = (output - goal) / deltaTime;
        }
        return output;
    }

    public static Vector3 Scale(Vector3 a, Vector3 b)
    {
        return new Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
    }

    public static Vector3 Cross(Vector3 lhs, Vector3 rhs)
    {
        return new Vector3(lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z, lhs.x * rhs.y - lhs.y * rhs.x);
    }

    // The normal is used as it is, not normalised.
    public static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal)
    {
        return -2f * Dot(inNormal, inDirection) * inNormal + inDirection;
    }

    public static Vector3 Normalize(Vector3 value)
    {
        float length = Magnitude(value);
        if (length > kEpsilon)
            return value / length;
        return zero;
    }

    public static float Dot(Vector3 lhs, Vector3 rhs)
    {
        return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z;
    }

    // Zero onto a zero normal.
    public static Vector3 Project(Vector3 vector, Vector3 onNormal)
    {
        float squaredLength = Dot(onNormal, onNormal);
        if (squaredLength < float.Epsilon)
            return zero;
        return onNormal * Dot(vector, onNormal) / squaredLength;
    }

    public static Vector3 Exclude(Vector3 excludeThis, Vector3 fromThat)
    {
        return fromThat - Project(fromThat, excludeThis);
    }

    // In degrees; 90 against a zero vector.
    public static float Angle(Vector3 from, Vector3 to)
    {
        return Mathf.Acos(Mathf.Clamp(Dot(from.normalized, to.normalized), -1f, 1f)) * kRadiansToDegrees;
    }

    // The older member: the same angle in radians.
    public static float AngleBetween(Vector3 from, Vector3 to)
    {
        return Mathf.Acos(Mathf.Clamp(Dot(from.normalized, to.normalized), -1f, 1f));
    }

    public static float Distance(Vector3 a, Vector3 b)
    {
        Vector3 d = new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
        return Mathf.Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }

    public static Vector3 ClampMagnitude(Vector3 vector, float maxLength)
    {
        if (vector.sqrMagnitude > maxLength * maxLength)
            return vector.normalized * maxLength;
        return vector;
    }

    public static float Magnitude(Vector3 a)
    {
        return Mathf.Sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    }

    public static float SqrMagnitude(Vector3 a)
    {
        return a.x * a.x + a.y * a.y + a.z * a.z;
    }

    public static Vector3 Min(Vector3 lhs, Vector3 rhs)
    {
        return new Vector3(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y), Mathf.Min(lhs.z, rhs.z));
    }

    public static Vector3 Max(Vector3 lhs, Vector3 rhs)
    {
        return new Vector3(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y), Mathf.Max(lhs.z, rhs.z));
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator +(Vector3 a, Vector3 b)
    {
        return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator -(Vector3 a, Vector3 b)
    {
        return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator -(Vector3 a)
    {
        return new Vector3(-a.x, -a.y, -a.z);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator *(Vector3 a, float d)
    {
        return new Vector3(a.x * d, a.y * d, a.z * d);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator *(float d, Vector3 a)
    {
        return new Vector3(a.x * d, a.y * d, a.z * d);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static Vector3 operator /(Vector3 a, float d)
    {
        return new Vector3(a.x / d, a.y / d, a.z / d);
    }

    // Approximate: a not-a-number component makes both == and != false.
    public static bool operator ==(Vector3 lhs, Vector3 rhs)
    {
        return SqrMagnitude(lhs - rhs) < kEqualityTolerance;
    }

    public static bool operator !=(Vector3 lhs, Vector3 rhs)
    {
        return SqrMagnitude(lhs - rhs) >= kEqualityTolerance;
    }
}
}
