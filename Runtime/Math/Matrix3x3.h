// 3x3 float matrix for rotations and rotation-with-scale.
// Storage: 9 floats, column-major: element (row r, column c) at index r + 3c. Column vectors:
// M applied to v is M x v. A default-constructed matrix is all zeros.
#pragma once
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9] = {};

    Matrix3x3f() = default;
    // Arguments in row order: m00, m01, m02, m10, ... m22.
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
               float m22);
    // The upper-left 3x3 of a 4x4.
    explicit Matrix3x3f(const Matrix4x4f& other);
    Matrix3x3f& operator=(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    // Diagonal (v.x, v.y, v.z), zeros elsewhere.
    Matrix3x3f& SetScale(const Vector3f& scale);
    // The three vectors as columns.
    Matrix3x3f& SetOrthoNormalBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    // The three vectors as rows.
    Matrix3x3f& SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    // Rotation of `angle` radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation taking the unit vector `from` to the unit vector `to` (Moeller and Hughes).
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // Inverts in place; a singular matrix becomes all zeros and the result is false.
    bool Invert();
    // Invert, then Transpose (the normal matrix); the success of the inversion is not reported.
    void InvertTranspose();

    // this = this x other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};

// a x b.
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Euler angles in radians for R = Ry(y) x Rx(x) x Rz(z), each in about [-1e-4, 2 pi - 1e-4].
// False near the poles (|m(1,2)| >= 0.999), where z is set to 0 and y takes the whole turn.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v);

// Adds 2 pi to each component below -1e-4 and subtracts it from each above 2 pi - 1e-4.
void MakePositive(Vector3f& euler);

// The rotation whose columns are x = up x forward, y = forward x x, z = forward (normalized).
// False for a forward shorter than 1e-5 or an up parallel to it; m is then unchanged.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m);
