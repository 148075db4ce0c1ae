/*
 * Builds 4x4 transforms and projections, combines and inverts them, and applies them to arrays of
 * points. The setters start from the identity, a rotation or all zeros and then overwrite the
 * elements that differ, so the order of their steps matters. Full matrix products end in one plain
 * routine that cannot work in place, which is why the operators multiply into a local first. There
 * are two inverses: a direct formula for affine matrices and a pivoting elimination for general
 * ones, which the 3x3 inverse uses as well.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/FloatConversion.h"

Matrix4x4f::Matrix4x4f(const float data[16])
{
    // An array parameter is really a pointer, so the size has to come from the member. The caller
    // must supply 16 readable floats.
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    // The loop fills only the upper 3x3; the last row and column come from this call.
    SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = other.Get(row, column);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& translation, const Quaternionf& rotation)
{
    // SetPosition writes only elements 12 to 14, so the rest of the matrix is what
    // QuaternionToMatrix leaves.
    QuaternionToMatrix(rotation, *this);
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& translation, const Quaternionf& rotation,
                               const Vector3f& scale)
{
    QuaternionToMatrix(rotation, *this);
    // Offsets 0, 4 and 8 step through the first three columns, so scaling acts before rotation.
    // The translation is set afterwards and is not scaled.
    for (int row = 0; row < 3; ++row)
    {
        m_Data[row] *= scale.x;
        m_Data[row + 4] *= scale.y;
        m_Data[row + 8] *= scale.z;
    }
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& translation, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    // These three swaps transpose the upper 3x3, which inverts a pure rotation. They must come
    // before MultiplyVector3, which turns the negated translation with the transposed matrix.
    // Without rotation, a translation of (5, 0, 0) becomes (-5, 0, 0).
    std::swap(m_Data[1], m_Data[4]);
    std::swap(m_Data[2], m_Data[8]);
    std::swap(m_Data[6], m_Data[9]);
    SetPosition(MultiplyVector3(-translation));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY,
                                                   const Vector3f& inZ)
{
    SetIdentity();
    const Vector3f* rows[3] = {&inX, &inY, &inZ};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = (*rows[row])[column];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only the last column changes, to M x (t, 1). In a matrix that scales x by 2, moving by 3
    // along x adds 6 to the stored translation.
    for (int row = 0; row < 4; ++row)
        Get(row, 3) += Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int row = 0; row < 4; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting right of the diagonal swaps each pair once; covering the full square would swap
    // every pair back.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    // Writing straight into this matrix would overwrite elements that later columns still read.
    // The local also allows `other` to be this matrix.
    Matrix4x4f product;
    MultiplyMatrices4x4REF(this, &other, &product);
    *this = product;
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    return CompareApproximately(*this, identity, epsilon);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    // x in [left, right] is mapped to [-1, 1]: for 0 and 10 the scale is 0.2 and the offset -1, so
    // 10 lands on 1. Depth is negated, so z = -zNear lands on -1 and z = -zFar on 1.
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(right + left) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(top + bottom) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zFar + zNear) / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    const float halfAngle = Deg2Rad(fovy * 0.5f);
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    // This call clears the matrix and puts the cotangent in both diagonal places, so the aspect
    // correction of (0,0) has to follow it. A 90 degree field of view gives cotangent 1, and
    // aspect 2 then makes (0,0) 0.5.
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    // Zeros rather than the identity, because (3,3) must end as 0: w is then just -z, from the -1
    // in the bottom row.
    for (float& element : m_Data)
        element = 0.0f;
    // Negative for the usual zNear < zFar. With planes 1 and 3 it is -2, so (2,2) = -2 and (2,3) =
    // -3; z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1 after division by w.
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f product;
    MultiplyMatrices4x4_VFP(&a, &b, &product);
    return product;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The strict, negated comparison makes NaN count as different, and with an epsilon of 0 even
    // equal matrices fail.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

void CopyMatrixREF(const float* source, float* destination)
{
    // memmove permits the two ranges to overlap.
    std::memmove(destination, source, 16 * sizeof(float));
}

void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const float* l = a->m_Data;
    const float* r = b->m_Data;
    float* o = out->m_Data;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            o[row + column * 4] = l[row] * r[column * 4] + l[row + 4] * r[column * 4 + 1] +
                                  l[row + 8] * r[column * 4 + 2] + l[row + 12] * r[column * 4 + 3];
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    // The no-alias rule holds per entry, and an output overlapping later inputs would change them
    // before they are read.
    for (int i = 0; i < count; ++i)
        MultiplyMatrices4x4REF(&a[i], &b[i], &out[i]);
}

void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // a[i] is fully consumed into this local before out[i] is written, so only b[i] and the
        // base, which is read again on every pass, must stay apart from the output.
        Matrix4x4f left;
        MultiplyMatrices4x4_VFP(base, &a[i], &left);
        MultiplyMatrices4x4_VFP(&left, &b[i], &out[i]);
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // Each result is a complete vector before it is stored, so `out` may be the same array as
    // `in`.
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

bool InvertMatrix4x4_General3D(const float* in, float* out)
{
    auto a = [in](int row, int column) { return in[row + column * 4]; };

    // Sum the six triple products of the determinant with the positive and negative ones
    // apart, which loses less precision when they nearly cancel.
    const float terms[6] = {a(0, 0) * a(1, 1) * a(2, 2),  a(1, 0) * a(2, 1) * a(0, 2),
                            a(2, 0) * a(0, 1) * a(1, 2),  -a(2, 0) * a(1, 1) * a(0, 2),
                            -a(1, 0) * a(0, 1) * a(2, 2), -a(0, 0) * a(2, 1) * a(1, 2)};
    float positive = 0.0f;
    float negative = 0.0f;
    for (float term : terms)
    {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    const float determinant = positive + negative;
    const double determinantDouble = determinant;
    // Rejects determinants smaller in magnitude than about 3.2e-13, which small scales can reach:
    // a uniform scale of 1e-4 gives 1e-12 and passes, while 5e-5 gives 1.25e-13 and is refused.
    if (determinantDouble * determinantDouble < 1e-25)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }

    const float inverseDeterminant = 1.0f / determinant;
    // Collecting the result here lets `out` be the same array as `in`, whose elements are read
    // until the translation is done.
    float result[16];
    auto r = [&result](int row, int column) -> float& { return result[row + column * 4]; };
    // Each element is a signed 2x2 minor of the transposed position, divided by the determinant.
    r(0, 0) = (a(1, 1) * a(2, 2) - a(2, 1) * a(1, 2)) * inverseDeterminant;
    r(1, 0) = -(a(1, 0) * a(2, 2) - a(2, 0) * a(1, 2)) * inverseDeterminant;
    r(2, 0) = (a(1, 0) * a(2, 1) - a(2, 0) * a(1, 1)) * inverseDeterminant;
    r(0, 1) = -(a(0, 1) * a(2, 2) - a(2, 1) * a(0, 2)) * inverseDeterminant;
    r(1, 1) = (a(0, 0) * a(2, 2) - a(2, 0) * a(0, 2)) * inverseDeterminant;
    r(2, 1) = -(a(0, 0) * a(2, 1) - a(2, 0) * a(0, 1)) * inverseDeterminant;
    r(0, 2) = (a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2)) * inverseDeterminant;
    r(1, 2) = -(a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2)) * inverseDeterminant;
    r(2, 2) = (a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1)) * inverseDeterminant;

    const float tx = a(0, 3);
    const float ty = a(1, 3);
    const float tz = a(2, 3);
    // The inverse translation is the inverted 3x3 applied to the negated translation, so it needs
    // the nine elements above to be finished.
    for (int row = 0; row < 3; ++row)
        r(row, 3) = -(r(row, 0) * tx + r(row, 1) * ty + r(row, 2) * tz);
    r(3, 0) = 0.0f;
    r(3, 1) = 0.0f;
    r(3, 2) = 0.0f;
    r(3, 3) = 1.0f;

    std::memcpy(out, result, sizeof(result));
    return true;
}

bool InvertMatrix4x4_Full(const float* in, float* out)
{
    // Each row holds a row of the matrix followed by the same row of the identity.
    float storage[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            storage[row][column] = in[row + column * 4];
            storage[row][column + 4] = row == column ? 1.0f : 0.0f;
        }
    float* rows[4] = {storage[0], storage[1], storage[2], storage[3]};

    for (int column = 0; column < 4; ++column)
    {
        // Partial pivoting: the largest magnitude wins, an equal one keeps the earlier row.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(rows[row][column]) > std::fabs(rows[pivot][column]))
                pivot = row;
        // Only the row pointers are swapped. The identity half travels with its row, so no
        // reordering has to be undone at the end.
        std::swap(rows[column], rows[pivot]);

        const float pivotValue = rows[column][column];
        // Only an exact zero counts as singular. A nearly singular matrix passes and can produce
        // very large elements, unlike in the affine inverse with its threshold.
        if (pivotValue == 0.0f)
        {
            for (int i = 0; i < 16; ++i)
                out[i] = 0.0f;
            return false;
        }

        for (int row = column + 1; row < 4; ++row)
        {
            const float factor = rows[row][column] / pivotValue;
            if (factor == 0.0f)
                continue;
            for (int k = column + 1; k < 8; ++k)
            {
                const float value = rows[column][k];
                // Skipping zeros saves work and avoids NaN from an infinite factor times zero.
                if (value != 0.0f)
                    rows[row][k] -= factor * value;
            }
            rows[row][column] = 0.0f;
        }
    }

    // Back-substitution, from the last row up.
    for (int column = 3; column >= 0; --column)
    {
        // Only the right half is updated. Row `column` has nothing left of its pivot, and the
        // entries to the right were dealt with in earlier passes, so the left half is never read
        // again where it is out of date.
        const float scale = 1.0f / rows[column][column];
        for (int k = 4; k < 8; ++k)
            rows[column][k] *= scale;
        for (int row = 0; row < column; ++row)
        {
            const float factor = rows[row][column];
            if (factor == 0.0f)
                continue;
            for (int k = 4; k < 8; ++k)
            {
                const float value = rows[column][k];
                if (value != 0.0f)
                    rows[row][k] -= factor * value;
            }
        }
    }

    // Reads through the row pointers, since `storage` itself may still be in the order before
    // pivoting.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row + column * 4] = rows[row][column + 4];
    return true;
}
