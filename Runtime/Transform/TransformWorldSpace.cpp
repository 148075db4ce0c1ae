// World-space queries, world-space setters and the local-to-world matrices of Transform.
// Direct queries walk the father chain with quaternions and component-wise scale; the matrix family
// builds one SetTR (unscaled) or SetTRS per ancestor and only caches the transform's own result.
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The local matrix of one transform: SetTR when it is unscaled, else SetTRS.
inline void SetLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                           TransformType type, Matrix4x4f& matrix)
{
    // The type decides whether the scale is used at all, so it must match the scale passed in:
    // with kScaleIdentity the scale argument is never read.
    if (type == kScaleIdentity)
        matrix.SetTR(position, rotation);
    else
        matrix.SetTRS(position, rotation, scale);
}

// Also accepts a mask of several bits and is then true when at least one of them is set;
// ScaleDelta relies on this.
inline bool HasBit(int type, int bit)
{
    return (type & bit) != 0;
}

// Keeps bit 8 only when the world scale actually mirrors (an odd number of negative axes).
TransformType DetectActualNegativeScale(TransformType type, const Transform& transform)
{
    // Two mirrored axes amount to a half turn: a scale of (-1, -1, 1) counts 2, so type 12 becomes
    // 4. A zero axis is classified as 12 too but is not below zero, so on its own it also loses
    // bit 8.
    const Vector3f scale = transform.GetWorldScaleLossy();
    const int negativeAxes = (scale.x < 0.0f) + (scale.y < 0.0f) + (scale.z < 0.0f);
    if (negativeAxes % 2 == 1)
        return type;
    return static_cast<TransformType>(type & ~kScaleNegative);
}

// Bit 4 excludes bit 2; bit 8 is checked against the real world scale.
TransformType FinishAccumulatedType(TransformType type, const Transform& transform)
{
    // Types are OR-ed along the chain, so one non-uniform member outweighs the uniform ones: 2 | 4
    // = 6 becomes 4. Bit 1 is not removed, so an unscaled child of a uniformly scaled father
    // yields 3; test the result by bits, not by equality.
    if (HasBit(type, kScaleNonUniform))
        type = static_cast<TransformType>(type & ~kScaleUniform);
    if (HasBit(type, kScaleNegative))
        type = DetectActualNegativeScale(type, transform);
    return type;
}
} // namespace

// ---- direct evaluation ------------------------------------------------------------------------------

Vector3f Transform::GetPosition() const
{
    // The local position is already in the father's space, so the transform's own rotation and
    // scale play no part. With an unrotated father at (10, 0, 0) and scale 2, a local (1, 0, 0)
    // becomes 2 + 10 = 12 on x. The walk ends only because the father relation has no cycles.
    Vector3f position = m_LocalPosition;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        position =
            ancestor->m_LocalRotation * Scale(ancestor->m_LocalScale, position) + ancestor->m_LocalPosition;
    return position;
}

// Each ancestor multiplies from the left, so the innermost rotation applies first. Scale is
// ignored, mirroring included, and the product is not renormalized.
Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        rotation = ancestor->m_LocalRotation * rotation;
    return rotation;
}

// Does the work of GetPosition and GetRotation in a single walk. The position step uses only the
// ancestor's own values, never the rotation accumulated so far, so the two results do not depend
// on each other.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position =
            ancestor->m_LocalRotation * Scale(ancestor->m_LocalScale, position) + ancestor->m_LocalPosition;
        rotation = ancestor->m_LocalRotation * rotation;
    }
}

// Unlike GetPosition, the walk starts at this transform, because the point lies in its local space
// and needs its scale, rotation and position as well. The point (0, 0, 0) gives the same result as
// GetPosition.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    for (const Transform* current = this; current != nullptr; current = current->GetParent())
        result = current->m_LocalRotation * Scale(current->m_LocalScale, result) + current->m_LocalPosition;
    return result;
}

// Recurses to the root first, so the outermost transform is undone first, the reverse of
// TransformPoint. Within one level the position, rotation and scale are undone in that order. The
// conjugate is the inverse only for a unit rotation.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f local = point;
    if (const Transform* father = GetParent())
        local = father->InverseTransformPoint(local);
    local = Conjugate(m_LocalRotation) * (local - m_LocalPosition);
    // Unscaled transforms skip the inverse scale, which again relies on the stored type matching
    // m_LocalScale.
    if (m_InternalTransformType != kScaleIdentity)
        local = Scale(local, InverseSafe(m_LocalScale));
    return local;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return GetRotation() * direction;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Conjugate(GetRotation()) * direction;
}

// ---- rotation and scale as 3x3 matrices -------------------------------------------------------------

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f result;
    if (const Transform* father = GetParent())
        result = father->GetWorldRotationAndScale();
    else
        result.SetIdentity();
    Matrix3x3f rotation;
    QuaternionToMatrix(m_LocalRotation, rotation);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    // Rotation goes in before scale, so that the transform's own scale acts first on a vector, as
    // in TransformPoint.
    result *= rotation;
    result *= scale;
    return result;
}

// Removes the world rotation from the combined matrix, leaving the scale along the transform's own
// axes. Under a father scaled (2, 1, 1), a child turned 90 degrees about z gets the diagonal (1,
// 2, 1). Turned 45 degrees it gets 1.5, 1.5, 1 plus off-diagonal terms, which are the skew.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale[0], scale[4], scale[8]);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With unit scale in place, the matrix below holds only the ancestors and this rotation.
    // Otherwise the old scale would be divided out of the new one. Under a father of scale 2, a
    // requested world scale of 6 gives 0.5 * 6 = 3.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f local = inverse * worldRotationAndScale;
    // Only the diagonal is kept; skew that a local scale cannot express is dropped.
    m_LocalScale = Vector3f(local[0], local[4], local[8]);
    // Must precede the message: a handler that asks for a matrix reads the type to decide whether
    // the new scale counts.
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// ---- matrices -------------------------------------------------------------------------------------

void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const
{
    // Only the matrix axes are free of scale; the position still includes the scale of the
    // ancestors.
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTR(position, rotation);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixNoScale(matrix);
    return matrix;
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTRInverse(position, rotation);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetWorldToLocalMatrixNoScale(matrix);
    return matrix;
}

// Builds inverse scale times inverse rotation and translation, then puts the father's inverse on
// the right so that it acts on a world point first. Nothing is cached, so every call recurses to
// the root.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kScaleIdentity)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(m_LocalScale));
        matrix = inverseScale * matrix;
    }
    if (const Transform* father = GetParent())
        matrix = matrix * father->GetWorldToLocalMatrix();
    return matrix;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

TransformType Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    // The flag can be trusted only because a change to an ancestor clears it here too. Code that
    // writes a local field directly must invalidate the whole subtree afterwards.
    if (m_CachedTransformMatrixValid)
    {
        matrix = m_CachedTransformMatrix;
        return m_CachedTransformType;
    }

    TransformType type = m_InternalTransformType;
    SetLocalMatrix(m_LocalPosition, m_LocalRotation, m_LocalScale, type, matrix);
    Matrix4x4f local;
    Matrix4x4f product;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        // Ancestors are rebuilt from their local fields; their own cached matrices are neither
        // read nor filled.
        SetLocalMatrix(ancestor->m_LocalPosition, ancestor->m_LocalRotation, ancestor->m_LocalScale,
                       ancestor->m_InternalTransformType, local);
        MultiplyMatrices4x4REF(&local, &matrix, &product);
        matrix = product;
        type |= ancestor->m_InternalTransformType;
    }
    // Reads the world scale through the 3x3 path, not through this matrix, so it may run before
    // the cache is filled. The finished type is what gets cached, so later hits return the same
    // bits.
    type = FinishAccumulatedType(type, *this);

    m_CachedTransformMatrix = matrix;
    m_CachedTransformType = type;
    m_CachedTransformMatrixValid = true;
    return type;
}

TransformType Transform::CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const
{
    TransformType type = m_InternalTransformType;
    Vector3f position = m_LocalPosition;
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position =
            ancestor->m_LocalRotation * Scale(ancestor->m_LocalScale, position) + ancestor->m_LocalPosition;
        rotation = ancestor->m_LocalRotation * rotation;
        // The type still gathers the scale bits, so the caller can tell that scale was left out of
        // the matrix.
        type |= ancestor->m_InternalTransformType;
    }
    matrix.SetTR(position, rotation);
    return FinishAccumulatedType(type, *this);
}

TransformType Transform::CalculateTransformMatrixDisableNonUniformScale(Matrix4x4f& matrix,
                                                                        float& uniformScale) const
{
    TransformType type = m_InternalTransformType;
    // One component is enough, since the product is only kept when x, y and z agree in every link:
    // scales 2 and 3 give 6.
    uniformScale = m_LocalScale.x;
    SetLocalMatrix(m_LocalPosition, m_LocalRotation, m_LocalScale, type, matrix);
    Matrix4x4f local;
    Matrix4x4f product;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        SetLocalMatrix(ancestor->m_LocalPosition, ancestor->m_LocalRotation, ancestor->m_LocalScale,
                       ancestor->m_InternalTransformType, local);
        uniformScale *= ancestor->m_LocalScale.x;
        MultiplyMatrices4x4REF(&local, &matrix, &product);
        matrix = product;
        type |= ancestor->m_InternalTransformType;
    }
    // Bit 8 occurs only together with bit 4 (type 12), so without bit 4 there is nothing for
    // FinishAccumulatedType to clear.
    if (!HasBit(type, kScaleNonUniform))
        return type;

    type = FinishAccumulatedType(type, *this);
    // A single non-uniform link discards the matrix and product built above, including the uniform
    // scale of the other links.
    GetLocalToWorldMatrixNoScale(matrix);
    uniformScale = 1.0f;
    return type;
}

namespace
{
// D = (world-to-local without scale) x W, translation cleared, when the type has one of `bits`.
TransformType ScaleDelta(const Transform& transform, Matrix4x4f& delta, int bits)
{
    // Goes through the cached query, so this call may fill the transform's matrix cache.
    Matrix4x4f world;
    const TransformType type = transform.CalculateTransformMatrix(world);
    if (HasBit(type, bits))
    {
        delta = transform.GetWorldToLocalMatrixNoScale() * world;
        // Both matrices share the same world position, so the translation cancels out and only
        // rounding residue is cleared here. The scale-free matrix times the delta therefore gives
        // the full matrix again.
        delta[12] = 0.0f;
        delta[13] = 0.0f;
        delta[14] = 0.0f;
    }
    else
        delta = Matrix4x4f::identity;
    return type;
}
} // namespace

TransformType Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const
{
    return ScaleDelta(*this, matrix, kScaleUniform | kScaleNonUniform);
}

// For purely uniform scale the delta is identity although the type still reports bit 2. This
// matches CalculateTransformMatrixDisableNonUniformScale, which leaves uniform scale in its
// matrix.
TransformType Transform::CalculateTransformMatrixNonUniformScaleDelta(Matrix4x4f& matrix) const
{
    return ScaleDelta(*this, matrix, kScaleNonUniform);
}

// ---- world setters ----------------------------------------------------------------------------------

Vector3f Transform::WorldToFatherPosition(const Vector3f& worldPosition) const
{
    if (const Transform* father = GetParent())
        return father->InverseTransformPoint(worldPosition);
    return worldPosition;
}

// Only writes m_LocalRotation. The caller has to send the change or call SetCacheDirty, or the
// cached matrices keep the old rotation.
void Transform::ApplyLocalRotationSafe(const Quaternionf& worldRotation)
{
    Quaternionf local = worldRotation;
    if (const Transform* father = GetParent())
        local = Conjugate(father->GetRotation()) * local;
    m_LocalRotation = NormalizeSafe(local);
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(WorldToFatherPosition(position));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Quaternionf local = rotation;
    if (const Transform* father = GetParent())
        local = Conjugate(father->GetRotation()) * local;
    SetLocalRotation(local);
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    ApplyLocalRotationSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    // Both fields are written before the single message, so handlers never see the new position
    // with the old rotation.
    m_LocalPosition = WorldToFatherPosition(position);
    ApplyLocalRotationSafe(rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Physics moves bodies through these without triggering its own transform-changed handlers. The
// cached world matrices must still be dropped: otherwise renderers and colliders would keep reading
// the pose from before the move until some later notifying change.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = WorldToFatherPosition(position);
    SetCacheDirty();
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position,
                                                              const Quaternionf& rotation)
{
    m_LocalPosition = WorldToFatherPosition(position);
    ApplyLocalRotationSafe(rotation);
    SetCacheDirty();
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float radians)
{
    // The axis is brought into the transform's own space because the turn is multiplied on the
    // right below. That equals turning the world rotation about the world axis, without needing
    // the father's rotation separately.
    Vector3f localAxis = InverseTransformDirection(worldAxis);
    // Compares the squared length, and returns before any write or message.
    if (SqrMagnitude(localAxis) <= Vector3f::epsilon)
        return;
    localAxis = Normalize(localAxis);
    // Normalizing on each call keeps rounding errors from building up over repeated small turns.
    m_LocalRotation = Normalize(m_LocalRotation * AxisAngleToQuaternion(localAxis, radians));
    SendTransformChanged(kRotationChanged);
}
