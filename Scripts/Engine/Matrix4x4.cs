using System;

namespace QueltEngine
{
// A 4x4 float matrix stored column by column like the engine's Matrix4x4f: element (row r, column c)
// is e<r><c> at position r + 4c. It transforms column vectors: the translation is e03, e13, e23, and
// a * b applies b first. Inversion, transposition, the identity test and the translate-rotate-scale
// and projection constructors are internal calls.
public partial struct Matrix4x4
{
    // Row by row, although the storage is column by column.
    const string kFormat = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n" +
                           "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
    const string kElementsFormat = "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n" +
                                   "{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n";

    public float e00;
    public float e10;
    public float e20;
    public float e30;
    public float e01;
    public float e11;
    public float e21;
    public float e31;
    public float e02;
    public float e12;
    public float e22;
    public float e32;
    public float e03;
    public float e13;
    public float e23;
    public float e33;

    // No check of its own on row or column: the position row + 4 * column is checked.
    public float this[int row, int column]
    {
        get { return this[row + column * 4]; }
        set { this[row + column * 4] = value; }
    }

    public float this[int index]
    {
        get
        {
            switch (index)
            {
            case 0: return e00;
            case 1: return e10;
            case 2: return e20;
            case 3: return e30;
            case 4: return e01;
            case 5: return e11;
            case 6: return e21;
            case 7: return e31;
            case 8: return e02;
            case 9: return e12;
            case 10: return e22;
            case 11: return e32;
            case 12: return e03;
            case 13: return e13;
            case 14: return e23;
            case 15: return e33;
            default: throw new IndexOutOfRangeException("Invalid matrix index!");
            }
        }
        set
        {
            switch (index)
            {
            case 0: e00 = value; break;
            case 1: e10 = value; break;
            case 2: e20 = value; break;
            case 3: e30 = value; break;
            case 4: e01 = value; break;
            case 5: e11 = value; break;
            case 6: e21 = value; break;
            case 7: e31 = value; break;
            case 8: e02 = value; break;
            case 9: e12 = value; break;
            case 10: e22 = value; break;
            case 11: e32 = value; break;
            case 12: e03 = value; break;
            case 13: e13 = value; break;
            case 14: e23 = value; break;
            case 15: e33 = value; break;
            default: throw new IndexOutOfRangeException("Invalid matrix index!");
            }
        }
    }

    // Row, column and their setters do not check the index: they access the computed positions in
    // order, so a setter may have written some elements before an out-of-range position throws.
    public Vector4 GetColumn(int i)
    {
        return new Vector4(this[0, i], this[1, i], this[2, i], this[3, i]);
    }

    public Vector4 GetRow(int i)
    {
        return new Vector4(this[i, 0], this[i, 1], this[i, 2], this[i, 3]);
    }

    public void SetColumn(int i, Vector4 v)
    {
        this[0, i] = v.x;
        this[1, i] = v.y;
        this[2, i] = v.z;
        this[3, i] = v.w;
    }

    public void SetRow(int i, Vector4 v)
    {
        this[i, 0] = v.x;
        this[i, 1] = v.y;
        this[i, 2] = v.z;
        this[i, 3] = v.w;
    }

    public static Matrix4x4 zero { get { return new Matrix4x4(); } }

    public static Matrix4x4 identity
    {
        get
        {
            Matrix4x4 m = new Matrix4x4();
            m.e00 = 1f;
            m.e11 = 1f;
            m.e22 = 1f;
            m.e33 = 1f;
            return m;
        }
    }

    public static Matrix4x4 Scale(Vector3 v)
    {
        Matrix4x4 m = new Matrix4x4();
        m.e00 = v.x;
        m.e11 = v.y;
        m.e22 = v.z;
        m.e33 = 1f;
        return m;
    }

    // Translation times rotation times scale; the rotation is not normalised.
    public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)
    {
        Matrix4x4 value;
        INTERNAL_CALL_TRS(ref pos, ref q, ref s, out value);
        return value;
    }

    public static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
    {
        Matrix4x4 value;
        Ortho(left, right, bottom, top, zNear, zFar, out value);
        return value;
    }

    // fov in degrees.
    public static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)
    {
        Matrix4x4 value;
        Perspective(fov, aspect, zNear, zFar, out value);
        return value;
    }

    // The zero matrix for a singular one.
    public static Matrix4x4 Inverse(Matrix4x4 m)
    {
        Matrix4x4 value;
        INTERNAL_CALL_Inverse(ref m, out value);
        return value;
    }

    public static Matrix4x4 Transpose(Matrix4x4 m)
    {
        Matrix4x4 value;
        INTERNAL_CALL_Transpose(ref m, out value);
        return value;
    }

    // False, with a zero result, for a singular matrix.
    public static bool Invert(Matrix4x4 m, out Matrix4x4 result)
    {
        return INTERNAL_CALL_Invert(ref m, out result);
    }

    public Matrix4x4 inverse { get { return Inverse(this); } }
    public Matrix4x4 transpose { get { return Transpose(this); } }

    public void SetTRS(Vector3 pos, Quaternion q, Vector3 s)
    {
        this = TRS(pos, q, s);
    }

    // The full projective transform: divides by the transformed w (0 gives infinities or
    // not-a-number components).
    public Vector3 MultiplyPoint(Vector3 v)
    {
        Vector3 result;
        result.x = e00 * v.x + e01 * v.y + e02 * v.z + e03;
        result.y = e10 * v.x + e11 * v.y + e12 * v.z + e13;
        result.z = e20 * v.x + e21 * v.y + e22 * v.z + e23;
        float w = e30 * v.x + e31 * v.y + e32 * v.z + e33;
        w = 1f / w;
        result.x *= w;
        result.y *= w;
        result.z *= w;
        return result;
    }

    public Vector3 MultiplyPoint3x4(Vector3 v)
    {
        Vector3 result;
        result.x = e00 * v.x + e01 * v.y + e02 * v.z + e03;
        result.y = e10 * v.x + e11 * v.y + e12 * v.z + e13;
        result.z = e20 * v.x + e21 * v.y + e22 * v.z + e23;
        return result;
    }

    public Vector3 MultiplyVector(Vector3 v)
    {
        Vector3 result;
        result.x = e00 * v.x + e01 * v.y + e02 * v.z;
        result.y = e10 * v.x + e11 * v.y + e12 * v.z;
        result.z = e20 * v.x + e21 * v.y + e22 * v.z;
        return result;
    }

    public override int GetHashCode()
    {
        return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
               (GetColumn(3).GetHashCode() >> 1);
    }

    public override bool Equals(object other)
    {
        if (!(other is Matrix4x4))
            return false;
        Matrix4x4 m = (Matrix4x4)other;
        for (int k = 0; k < 4; k++)
            if (!GetColumn(k).Equals(m.GetColumn(k)))
                return false;
        return true;
    }

    public override string ToString()
    {
        return String.Format(kFormat, new object[] { e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33 });
    }

    public string ToString(string format)
    {
        return String.Format(kElementsFormat,
                             new object[] {
                                 e00.ToString(format), e01.ToString(format), e02.ToString(format), e03.ToString(format),
                                 e10.ToString(format), e11.ToString(format), e12.ToString(format), e13.ToString(format),
                                 e20.ToString(format), e21.ToString(format), e22.ToString(format), e23.ToString(format),
                                 e30.ToString(format), e31.ToString(format), e32.ToString(format), e33.ToString(format)
                             });
    }

    public static Matrix4x4 operator *(Matrix4x4 lhs, Matrix4x4 rhs)
    {
        Matrix4x4 result;
        result.e00 = lhs.e00 * rhs.e00 + lhs.e01 * rhs.e10 + lhs.e02 * rhs.e20 + lhs.e03 * rhs.e30;
        result.e10 = lhs.e10 * rhs.e00 + lhs.e11 * rhs.e10 + lhs.e12 * rhs.e20 + lhs.e13 * rhs.e30;
        result.e20 = lhs.e20 * rhs.e00 + lhs.e21 * rhs.e10 + lhs.e22 * rhs.e20 + lhs.e23 * rhs.e30;
        result.e30 = lhs.e30 * rhs.e00 + lhs.e31 * rhs.e10 + lhs.e32 * rhs.e20 + lhs.e33 * rhs.e30;
        result.e01 = lhs.e00 * rhs.e01 + lhs.e01 * rhs.e11 + lhs.e02 * rhs.e21 + lhs.e03 * rhs.e31;
        result.e11 = lhs.e10 * rhs.e01 + lhs.e11 * rhs.e11 + lhs.e12 * rhs.e21 + lhs.e13 * rhs.e31;
        result.e21 = lhs.e20 * rhs.e01 + lhs.e21 * rhs.e11 + lhs.e22 * rhs.e21 + lhs.e23 * rhs.e31;
        result.e31 = lhs.e30 * rhs.e01 + lhs.e31 * rhs.e11 + lhs.e32 * rhs.e21 + lhs.e33 * rhs.e31;
        result.e02 = lhs.e00 * rhs.e02 + lhs.e01 * rhs.e12 + lhs.e02 * rhs.e22 + lhs.e03 * rhs.e32;
        result.e12 = lhs.e10 * rhs.e02 + lhs.e11 * rhs.e12 + lhs.e12 * rhs.e22 + lhs.e13 * rhs.e32;
        result.e22 = lhs.e20 * rhs.e02 + lhs.e21 * rhs.e12 + lhs.e22 * rhs.e22 + lhs.e23 * rhs.e32;
        result.e32 = lhs.e30 * rhs.e02 + lhs.e31 * rhs.e12 + lhs.e32 * rhs.e22 + lhs.e33 * rhs.e32;
        result.e03 = lhs.e00 * rhs.e03 + lhs.e01 * rhs.e13 + lhs.e02 * rhs.e23 + lhs.e03 * rhs.e33;
        result.e13 = lhs.e10 * rhs.e03 + lhs.e11 * rhs.e13 + lhs.e12 * rhs.e23 + lhs.e13 * rhs.e33;
        result.e23 = lhs.e20 * rhs.e03 + lhs.e21 * rhs.e13 + lhs.e22 * rhs.e23 + lhs.e23 * rhs.e33;
        result.e33 = lhs.e30 * rhs.e03 + lhs.e31 * rhs.e13 + lhs.e32 * rhs.e23 + lhs.e33 * rhs.e33;
        return result;
    }

    public static Vector4 operator *(Matrix4x4 lhs, Vector4 v)
    {
        Vector4 result;
        result.x = lhs.e00 * v.x + lhs.e01 * v.y + lhs.e02 * v.z + lhs.e03 * v.w;
        result.y = lhs.e10 * v.x + lhs.e11 * v.y + lhs.e12 * v.z + lhs.e13 * v.w;
        result.z = lhs.e20 * v.x + lhs.e21 * v.y + lhs.e22 * v.z + lhs.e23 * v.w;
        result.w = lhs.e30 * v.x + lhs.e31 * v.y + lhs.e32 * v.z + lhs.e33 * v.w;
        return result;
    }

    // Column by column with Vector4's approximate equality.
    public static bool operator ==(Matrix4x4 lhs, Matrix4x4 rhs)
    {
        for (int k = 0; k < 4; k++)
            if (!(lhs.GetColumn(k) == rhs.GetColumn(k)))
                return false;
        return true;
    }

    public static bool operator !=(Matrix4x4 lhs, Matrix4x4 rhs)
    {
        return !(lhs == rhs);
    }
}
}
