// Native bodies of the math internal calls of QueltEngine.Vector3, Quaternion, Matrix4x4, Bounds and
// Mathf (tables: Vector3.bindings, Quaternion.bindings, Matrix4x4.bindings, Bounds.bindings,
// Mathf.bindings). Pure functions over the engine's math records in single precision: none touches
// an engine object or raises. Most forward to Runtime/Math; the few small functions the scripts'
// math needs beyond it (angle-axis conversion both ways, the power-of-two functions, the normalised
// noise) are here.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PerlinNoise.h"

#include <cmath>

namespace
{
// Below 0 becomes 0, above 1 becomes 1; not-a-number passes through.
float ClampInterpolation(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

// The rotation of `angle` radians about the axis, which need not be unit length; the identity for an
// axis of length 1e-6 or less (or not a number).
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    if (!(length > 1e-6f))
        return Quaternionf::identity();
    const float s = std::sin(angle * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// The axis and angle (radians) of a unit quaternion; the x axis when the angle is below 1e-6.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& angle)
{
    angle = 2.0f * std::acos(q.w);
    if (std::fabs(angle) < 1e-6f)
    {
        axis = Vector3f::xAxis;
        return;
    }
    const float k = 1.0f / std::sqrt(1.0f - q.w * q.w);
    axis = Vector3f(q.x * k, q.y * k, q.z * k);
}

// The smallest power of two at or above v, wrapping to 0 for 0 and for anything above 2^31.
UInt32 NextPowerOfTwo(UInt32 v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

// Noise of about 0 to 1: PerlinNoise::Noise shifted and scaled, not clamped.
float NoiseNormalized(float x, float y)
{
    return (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f;
}
} // namespace

// --- Vector3 ---

void Vector3_CUSTOM_Slerp(Vector3f& from, Vector3f& to, float t, Vector3f& value)
{
    value = Slerp(from, to, ClampInterpolation(t));
}

void Vector3_CUSTOM_Internal_OrthoNormalize2(Vector3f& a, Vector3f& b)
{
    OrthoNormalize(&a, &b);
}

void Vector3_CUSTOM_Internal_OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c)
{
    OrthoNormalize(&a, &b, &c);
}

// --- Quaternion ---

void Quaternion_CUSTOM_AngleAxis(float angle, Vector3f& axis, Quaternionf& value)
{
    value = AxisAngleToQuaternionSafe(axis, Deg2Rad(angle));
}

// A forward or up that gives no frame still yields a rotation: the one turning z onto forward when
// forward has a length, else the identity, with a log line.
void Quaternion_CUSTOM_LookRotation(Vector3f& forward, Vector3f& upwards, Quaternionf& value)
{
    Quaternionf result = Quaternionf::identity();
    if (!LookRotationToQuaternion(forward, upwards, &result))
    {
        const float length = Magnitude(forward);
        if (length > Vector3f::epsilon)
        {
            Matrix3x3f m;
            m.SetFromToRotation(Vector3f::zAxis, forward / length);
            MatrixToQuaternion(m, result);
        }
        else
            LogString("Look rotation viewing vector is zero");
    }
    value = result;
}

void Quaternion_CUSTOM_Slerp(Quaternionf& from, Quaternionf& to, float t, Quaternionf& value)
{
    value = Slerp(from, to, ClampInterpolation(t));
}

void Quaternion_CUSTOM_Lerp(Quaternionf& from, Quaternionf& to, float t, Quaternionf& value)
{
    value = Lerp(from, to, ClampInterpolation(t));
}

// The conjugate, not divided by the squared length.
void Quaternion_CUSTOM_Inverse(Quaternionf& rotation, Quaternionf& value)
{
    value = Inverse(rotation);
}

void Quaternion_CUSTOM_Internal_ToEulerRad(Quaternionf& rotation, Vector3f& value)
{
    value = QuaternionToEuler(NormalizeSafe(rotation));
}

void Quaternion_CUSTOM_Internal_ToAxisAngleRad(Quaternionf& q, Vector3f& axis, float* angle)
{
    QuaternionToAxisAngle(NormalizeSafe(q), axis, *angle);
}

// --- Matrix4x4 ---

// A singular matrix inverts to the zero matrix.
void Matrix4x4_CUSTOM_Inverse(Matrix4x4f& m, Matrix4x4f& value)
{
    Matrix4x4f result = m;
    InvertMatrix4x4_Full(result.GetPtr(), result.GetPtr());
    value = result;
}

MonoBoolean Matrix4x4_CUSTOM_Invert(Matrix4x4f& m, Matrix4x4f& result)
{
    return InvertMatrix4x4_Full(m.GetPtr(), result.GetPtr());
}

void Matrix4x4_CUSTOM_Transpose(Matrix4x4f& m, Matrix4x4f& value)
{
    Matrix4x4f result = m;
    result.Transpose();
    value = result;
}

MonoBoolean Matrix4x4_Get_Custom_PropIsIdentity(Matrix4x4f& self)
{
    return self.IsIdentity(Vector3f::epsilon);
}

void Matrix4x4_CUSTOM_TRS(Vector3f& pos, Quaternionf& q, Vector3f& s, Matrix4x4f& value)
{
    Matrix4x4f result;
    result.SetTRS(pos, q, s);
    value = result;
}

void Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                            Matrix4x4f& value)
{
    value.SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f& value)
{
    value.SetPerspective(fov, aspect, zNear, zFar);
}

// --- Bounds ---

MonoBoolean Bounds_CUSTOM_Internal_Contains(AABB& m, Vector3f& point)
{
    return m.IsInside(point);
}

float Bounds_CUSTOM_Internal_SqrDistance(AABB& m, Vector3f& point)
{
    return CalculateSqrDistance(point, m);
}

// The entry distance along the ray, negative when the origin lies inside the box.
MonoBoolean Bounds_CUSTOM_Internal_IntersectRay(Ray& ray, AABB& bounds, float* distance)
{
    return IntersectRayAABB(ray, bounds, distance);
}

// --- Mathf ---

// The nearer of the powers of two around the value, compared as unsigned numbers; a tie goes up.
SInt32 Mathf_CUSTOM_ClosestPowerOfTwo(SInt32 value)
{
    const UInt32 v = static_cast<UInt32>(value);
    const UInt32 next = NextPowerOfTwo(v);
    const UInt32 previous = next >> 1;
    return static_cast<SInt32>(v - previous < next - v ? previous : next);
}

// 0 counts as a power of two, as does the most negative integer.
MonoBoolean Mathf_CUSTOM_IsPowerOfTwo(SInt32 value)
{
    const UInt32 v = static_cast<UInt32>(value);
    return (v & (v - 1)) == 0;
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    return NoiseNormalized(x, y);
}

SInt32 Mathf_CUSTOM_NextPowerOfTwo(SInt32 value)
{
    return static_cast<SInt32>(NextPowerOfTwo(static_cast<UInt32>(value)));
}

void Quaternion_CUSTOM_AxisAngle(Vector3f& axis, float angle, Quaternionf& value)
{
    value = AxisAngleToQuaternionSafe(axis, angle);
}
