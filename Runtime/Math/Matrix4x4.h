// 4x4 float matrix for transforms, views and projections, handed to the graphics device as is.
// Storage: 16 floats, column-major: element (row r, column c) at index r + 4c; an affine
// matrix keeps its translation at 12, 13, 14 and (0, 0, 0, 1) as its bottom row. Column
// vectors (M x v); transforms compose as parent x child. A default-constructed matrix is all
// zeros. Serialized as "Matrix4x4f", row by row: "e00", "e01", ... "e33".
#pragma once
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix4x4f
{
public:
    float m_Data[16] = {};

    Matrix4x4f() = default;
    // 16 floats in storage (column-major) order.
    explicit Matrix4x4f(const float data[16]);
    // The 3x3 in the upper left, identity elsewhere.
    explicit Matrix4x4f(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    // The translation column (elements 12, 13, 14).
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& position)
    {
        m_Data[12] = position.x;
        m_Data[13] = position.y;
        m_Data[14] = position.z;
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // Diagonal (s.x, s.y, s.z, 1).
    Matrix4x4f& SetScale(const Vector3f& scale);
    // T(t) x R(q).
    Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
    // T(t) x R(q) x S(s): the rotation columns multiplied by s.x, s.y, s.z; q is not normalized.
    Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
    // R(q) transposed x T(-t): the inverse of SetTR for a unit q.
    Matrix4x4f& SetTRInverse(const Vector3f& translation, const Quaternionf& rotation);
    // Rows x, y, z in the upper 3x3, no translation.
    Matrix4x4f& SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);

    // this = this x T(t).
    Matrix4x4f& Translate(const Vector3f& translation);
    // this = this x S(s): columns 0, 1, 2 multiplied by s.x, s.y, s.z.
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& Transpose();
    // this = this x other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    // The first three components of M x (p, 1), without division by w.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // The upper 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    // True when every element differs from the identity's by less than epsilon.
    bool IsIdentity(float epsilon = 1e-5f) const;

    // OpenGL orthographic projection. Equal planes divide by zero (not guarded).
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // OpenGL perspective projection; fovy in degrees. Not guarded against a zero field of view
    // or equal planes.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    // The same with the cotangent given, for both (0,0) and (1,1).
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[row + column * 4], kNames[row * 4 + column]);
    }
    static const char* GetTypeString() { return "Matrix4x4f"; }

    static const Matrix4x4f identity;

private:
    struct IdentityTag
    {
    };
    constexpr explicit Matrix4x4f(IdentityTag) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
};

// Constant-initialized, so it is valid even during other files' static initialization.
inline constexpr Matrix4x4f Matrix4x4f::identity = Matrix4x4f(IdentityTag());

// a x b.
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// True when all 16 elements differ by less than epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 1e-5f);

// Routines on raw arrays of 16 floats (column-major). REF are the plain implementations; the
// _VFP names (register-blocked routines on ARM) map to them on this processor.
void CopyMatrixREF(const float* source, float* destination);
// out = a x b; out must not alias a or b.
void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] x b[i] for i < count.
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (base x a[i]) x b[i] (skinning).
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* out, int count);

inline void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4REF(a, b, out);
}
inline void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArray4x4REF(a, b, out, count);
}

// out[i] = rows 0-2 of m x (in[i], 1).
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// out[i] = upper 3x3 of m x in[i].
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);

// Inverse of an affine matrix (bottom row taken as 0, 0, 0, 1). When the squared determinant of
// the upper 3x3 is below 1e-25, out is set to zeros and the result is false.
bool InvertMatrix4x4_General3D(const float* in, float* out);
// Inverse of any 4x4 by Gauss-Jordan elimination with partial pivoting. A zero pivot (singular
// matrix) sets out to zeros and returns false. out may be the same array as in.
bool InvertMatrix4x4_Full(const float* in, float* out);
