/*
 * Moves, turns and interpolates vectors, and builds perpendicular and orthonormal ones.
 * RotateTowards and Slerp treat direction and length separately: the cosine between the inputs
 * picks the case, RotateAbout turns the unit direction, and the new length is multiplied in last.
 * Short or nearly parallel inputs take the straight-line MoveTowards or Lerp instead.
 * OrthoNormalVectorFast supplies the axis for opposite inputs and a fallback for OrthoNormalize.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// Dot products of unit vectors beyond these count as parallel or opposite.
constexpr float kParallelThreshold = 0.99999f;
constexpr float kLengthThreshold = 0.00001f;

// Both callers pass v and axis at unit length, so the result can be scaled directly to the wanted
// length.
Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector3(v);
}
} // namespace

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f delta = target - current;
    const float sqrLength = SqrMagnitude(delta);
    // Comparing squares puts off the root until it is needed. The negated test also sends a NaN
    // distance here, which returns target.
    if (!(sqrLength > maxDistanceDelta * maxDistanceDelta))
        return target;
    const float length = std::sqrt(sqrLength);
    // A gap of 10 with a step of 3 moves 3 along the unit direction. A gap too short to give a
    // direction leaves current where it is.
    if (length > kLengthThreshold)
        return current + (delta / length) * maxDistanceDelta;
    return current;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                       float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    // A vector this short has no usable direction to turn from or towards.
    if (currentLength <= kLengthThreshold || targetLength <= kLengthThreshold)
        return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f currentDirection = current / currentLength;
    const Vector3f targetDirection = target / targetLength;
    const float dot = Dot(currentDirection, targetDirection);
    if (dot > kParallelThreshold)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f turned;
    if (dot < -kParallelThreshold)
    {
        // Opposite: any perpendicular axis will do.
        turned = RotateAbout(currentDirection, OrthoNormalVectorFast(currentDirection), maxRadiansDelta);
    }
    else
    {
        // dot is within the parallel limits here, so acos is defined and the cross product is long
        // enough to normalize. The axis order, current then target, makes a positive angle turn
        // towards target, and the cap stops the turn there.
        const float angle = std::acos(dot);
        const Vector3f axis = Normalize(Cross(currentDirection, targetDirection));
        turned = RotateAbout(currentDirection, axis, angle < maxRadiansDelta ? angle : maxRadiansDelta);
    }
    return turned * ClampedMove(currentLength, targetLength, maxMagnitudeDelta);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    if (lengthA < kLengthThreshold || lengthB < kLengthThreshold)
        return Lerp(a, b, t);

    // a and b are not normalized yet, so dividing by both lengths gives the cosine.
    const float dot = Dot(a, b) / (lengthA * lengthB);
    if (dot > kParallelThreshold)
        return Lerp(a, b, t);

    const Vector3f directionA = a / lengthA;
    Vector3f direction;
    if (dot < -kParallelThreshold)
        direction = RotateAbout(directionA, OrthoNormalVectorFast(directionA), t * kPI);
    else
        direction = RotateAbout(directionA, Normalize(Cross(a, b)), t * std::acos(dot));
    // The length is blended apart from the direction: lengths 2 and 4 at t = 0.5 give 3.
    return direction * (lengthA * (1.0f - t) + lengthB * t);
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // 0.7071 is sqrt(1/2). For a unit n, the pair of components chosen then has a squared length
    // of at least about 0.5, which keeps the root away from zero. n = (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

namespace
{
void NormalizeOrXAxis(Vector3f* u)
{
    const float length = Magnitude(*u);
    if (length > kLengthThreshold)
        *u /= length;
    else
        *u = Vector3f::xAxis;
}
} // namespace

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    // u must be unit length before the projection is removed from v. With u = (2, 0, 0) and v =
    // (3, 4, 0), u becomes (1, 0, 0) and v becomes (0, 4, 0), then (0, 1, 0).
    NormalizeOrXAxis(u);
    *v -= *u * Dot(*u, *v);
    const float length = Magnitude(*v);
    // Almost nothing is left when v was zero or parallel to u.
    if (length < kLengthThreshold)
        *v = OrthoNormalVectorFast(*u);
    else
        *v /= length;
}

void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w)
{
    NormalizeOrXAxis(u);
    *v -= *u * Dot(*u, *v);
    const float lengthV = Magnitude(*v);
    if (lengthV > kLengthThreshold)
        *v /= lengthV;
    else
        *v = OrthoNormalVectorFast(*u);

    // Both dots are taken from the original w. u and v are already orthonormal, so the two
    // subtractions do not disturb each other.
    const float dotWV = Dot(*w, *v);
    const float dotWU = Dot(*w, *u);
    *w -= *v * dotWV;
    *w -= *u * dotWU;
    const float lengthW = Magnitude(*w);
    // A w lying in the plane of u and v leaves no remainder, so their cross product completes the
    // basis.
    if (lengthW > kLengthThreshold)
        *w /= lengthW;
    else
        *w = Cross(*u, *v);
}
