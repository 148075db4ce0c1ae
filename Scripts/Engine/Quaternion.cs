using System;

namespace QueltEngine
{
// A rotation as x, y, z (vector part) and w (scalar part), laid out as the engine's Quaternionf.
// The algebra is computed here; what needs trigonometry or matrix work is an internal call. Nothing
// here normalises: the four components pass through as they are. a * b rotates by b, then by a.
public partial struct Quaternion
{
    // On the dot product: closer rotations compare equal.
    const float kEqualityThreshold = 0.999999f;
    const float kDegreesToRadians = 0.0174532924f;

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

    // 0 x, 1 y, 2 z, 3 w, checked as Vector4 checks its components.
    public float this[int index]
    {
        get { return new Vector4(x, y, z, w)[index]; }
        set
        {
            Vector4 v = new Vector4(x, y, z, w);
            v[index] = value;
            this = new Quaternion(v.x, v.y, v.z, v.w);
        }
    }

    public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

    // Angle in degrees.
    public static Quaternion AngleAxis(float angle, Vector3 axis)
    {
        Quaternion value;
        INTERNAL_CALL_AngleAxis(angle, ref axis, out value);
        return value;
    }

    // The older member: angle in radians.
    public static Quaternion AxisAngle(Vector3 axis, float angle)
    {
        Quaternion value;
        INTERNAL_CALL_AxisAngle(ref axis, angle, out value);
        return value;
    }

    public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
    {
        Quaternion value;
        INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection, out value);
        return value;
    }

    public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
    {
        Quaternion value;
        INTERNAL_CALL_LookRotation(ref forward, ref upwards, out value);
        return value;
    }

    public static Quaternion LookRotation(Vector3 forward)
    {
        return LookRotation(forward, Vector3.up);
    }

    // t is clamped to 0..1 by the native side.
    public static Quaternion Slerp(Quaternion from, Quaternion to, float t)
    {
        Quaternion value;
        INTERNAL_CALL_Slerp(ref from, ref to, t, out value);
        return value;
    }

    // t is clamped to 0..1 by the native side.
    public static Quaternion Lerp(Quaternion from, Quaternion to, float t)
    {
        Quaternion value;
        INTERNAL_CALL_Lerp(ref from, ref to, t, out value);
        return value;
    }

    public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
    {
        Quaternion value;
        INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t, out value);
        return value;
    }

    // The conjugate (-x, -y, -z, w), not divided by the squared length.
    public static Quaternion Inverse(Quaternion rotation)
    {
        Quaternion value;
        INTERNAL_CALL_Inverse(ref rotation, out value);
        return value;
    }

    static Quaternion Internal_FromEulerRad(Vector3 euler)
    {
        Quaternion value;
        INTERNAL_CALL_Internal_FromEulerRad(ref euler, out value);
        return value;
    }

    static Vector3 Internal_ToEulerRad(Quaternion rotation)
    {
        Vector3 value;
        INTERNAL_CALL_Internal_ToEulerRad(ref rotation, out value);
        return value;
    }

    static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
    {
        INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
    }

    public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection)
    {
        this = FromToRotation(fromDirection, toDirection);
    }

    public void SetLookRotation(Vector3 view)
    {
        SetLookRotation(view, Vector3.up);
    }

    public void SetLookRotation(Vector3 view, Vector3 up)
    {
        this = LookRotation(view, up);
    }

    // Angle in radians.
    public void SetAxisAngle(Vector3 axis, float angle)
    {
        this = AxisAngle(axis, angle);
    }

    // Angle in degrees.
    public void ToAngleAxis(out float angle, out Vector3 axis)
    {
        Internal_ToAxisAngleRad(this, out axis, out angle);
        angle *= Vector3.kRadiansToDegrees;
    }

    // The older member: angle in radians.
    public void ToAxisAngle(out Vector3 axis, out float angle)
    {
        Internal_ToAxisAngleRad(this, out axis, out angle);
    }

    // Degrees, each within about 0..360.
    public Vector3 eulerAngles
    {
        get { return Internal_ToEulerRad(this) * Vector3.kRadiansToDegrees; }
        set { this = Internal_FromEulerRad(value * kDegreesToRadians); }
    }

    // By z about the z axis, then x about the x axis, then y about the y axis; degrees.
    public static Quaternion Euler(float x, float y, float z)
    {
        return Internal_FromEulerRad(new Vector3(x, y, z) * kDegreesToRadians);
    }

    public static Quaternion Euler(Vector3 euler)
    {
        return Internal_FromEulerRad(euler * kDegreesToRadians);
    }

    // The older members below take and give radians.
    public static Quaternion EulerRotation(float x, float y, float z)
    {
        return Internal_FromEulerRad(new Vector3(x, y, z));
    }

    public static Quaternion EulerRotation(Vector3 euler)
    {
        return Internal_FromEulerRad(euler);
    }

    public static Quaternion EulerAngles(float x, float y, float z)
    {
        return Internal_FromEulerRad(new Vector3(x, y, z));
    }

    public static Quaternion EulerAngles(Vector3 euler)
    {
        return Internal_FromEulerRad(euler);
    }

    public void SetEulerRotation(float x, float y, float z)
    {
        this = Internal_FromEulerRad(new Vector3(x, y, z));
    }

    public void SetEulerRotation(Vector3 euler)
    {
        this = Internal_FromEulerRad(euler);
    }

    public void SetEulerAngles(float x, float y, float z)
    {
        SetEulerRotation(new Vector3(x, y, z));
    }

    public void SetEulerAngles(Vector3 euler)
    {
        this = EulerRotation(euler);
    }

    public Vector3 ToEuler()
    {
        return Internal_ToEulerRad(this);
    }

    public Vector3 ToEulerAngles()
    {
        return Internal_ToEulerRad(this);
    }

    public static Vector3 ToEulerAngles(Quaternion rotation)
    {
        return Internal_ToEulerRad(rotation);
    }

    // Turns from towards to by at most maxDegreesDelta (a negative delta turns away). Equal rotations
    // give to itself rather than the not-a-number that 0 / 0 would make of the step.
    public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
    {
        float angle = Angle(from, to);
        if (angle == 0f)
            return to;
        float t = Mathf.Min(1f, maxDegreesDelta / angle);
        return UnclampedSlerp(from, to, t);
    }

    public static float Dot(Quaternion a, Quaternion b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // In degrees; q and -q are 0 apart.
    public static float Angle(Quaternion a, Quaternion b)
    {
        return Mathf.Acos(Mathf.Min(Mathf.Abs(Dot(a, b)), 1f)) * 2f * Vector3.kRadiansToDegrees;
    }

    public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
    {
        return new Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                              lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                              lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                              lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
    }

    // Rotates point through the rotation's matrix, without normalising the rotation first.
    public static Vector3 operator *(Quaternion rotation, Vector3 point)
    {
        float x2 = rotation.x * 2f;
        float y2 = rotation.y * 2f;
        float z2 = rotation.z * 2f;
        float xx = rotation.x * x2;
        float yy = rotation.y * y2;
        float zz = rotation.z * z2;
        float xy = rotation.x * y2;
        float xz = rotation.x * z2;
        float yz = rotation.y * z2;
        float wx = rotation.w * x2;
        float wy = rotation.w * y2;
        float wz = rotation.w * z2;
        Vector3 result;
        result.x = (1f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
        result.y = (xy + wz) * point.x + (1f - (xx + zz)) * point.y + (yz - wx) * point.z;
        result.z = (xz - wy) * point.x + (yz + wx) * point.y + (1f - (xx + yy)) * point.z;
        return result;
    }

    // q and -q are not equal; a not-a-number dot product makes both == and != false.
    public static bool operator ==(Quaternion lhs, Quaternion rhs)
    {
        return Dot(lhs, rhs) > kEqualityThreshold;
    }

    public static bool operator !=(Quaternion lhs, Quaternion rhs)
    {
        return Dot(lhs, rhs) <= kEqualityThreshold;
    }

    public override int GetHashCode()
    {
        return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2) ^ (FloatBits.Of(w) >> 1);
    }

    public override bool Equals(object other)
    {
        if (!(other is Quaternion))
            return false;
        Quaternion q = (Quaternion)other;
        return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
    }

    public override string ToString()
    {
        return String.Format(Vector4.kFormat, new object[] { x, y, z, w });
    }

    public string ToString(string format)
    {
        return String.Format(Vector4.kComponentsFormat,
                             new object[] { x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format) });
    }
}
}
