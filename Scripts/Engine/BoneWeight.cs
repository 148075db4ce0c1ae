using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The bone influences of one vertex: four weights, then the four bone indices they apply to (the
// mesh's own 32-byte record).
public partial struct BoneWeight
{
    private float m_Weight0;
    private float m_Weight1;
    private float m_Weight2;
    private float m_Weight3;
    private int m_BoneIndex0;
    private int m_BoneIndex1;
    private int m_BoneIndex2;
    private int m_BoneIndex3;

    public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
    public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
    public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
    public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
    public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
    public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
    public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
    public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }

    // A float's bit pattern as a signed integer, without unsafe code.
    [StructLayout(LayoutKind.Explicit)]
    private struct FloatBits
    {
        [FieldOffset(0)] public float value;
        [FieldOffset(0)] public int bits;
    }

    private static int Bits(float value)
    {
        FloatBits converter = new FloatBits();
        converter.value = value;
        return converter.bits;
    }

    public override int GetHashCode()
    {
        return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^ (Bits(m_Weight0) << 5) ^
               (Bits(m_Weight1) << 4) ^ (Bits(m_Weight2) >> 4) ^ (Bits(m_Weight3) >> 3);
    }

    // The bone indices and the weights exactly.
    public override bool Equals(object other)
    {
        if (!(other is BoneWeight))
            return false;
        BoneWeight rhs = (BoneWeight)other;
        return SameBones(this, rhs) && m_Weight0.Equals(rhs.m_Weight0) && m_Weight1.Equals(rhs.m_Weight1) &&
               m_Weight2.Equals(rhs.m_Weight2) && m_Weight3.Equals(rhs.m_Weight3);
    }

    // The bone indices exactly, the weights within a squared distance of 9.99999944e-11 (as Vector4 ==).
    public static bool operator ==(BoneWeight lhs, BoneWeight rhs)
    {
        if (!SameBones(lhs, rhs))
            return false;
        float d0 = lhs.m_Weight0 - rhs.m_Weight0;
        float d1 = lhs.m_Weight1 - rhs.m_Weight1;
        float d2 = lhs.m_Weight2 - rhs.m_Weight2;
        float d3 = lhs.m_Weight3 - rhs.m_Weight3;
        float squared = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
        return squared < 9.99999944E-11f;
    }

    public static bool operator !=(BoneWeight lhs, BoneWeight rhs)
    {
        return !(lhs == rhs);
    }

    private static bool SameBones(BoneWeight a, BoneWeight b)
    {
        return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 &&
               a.m_BoneIndex2 == b.m_BoneIndex2 && a.m_BoneIndex3 == b.m_BoneIndex3;
    }
}
}
