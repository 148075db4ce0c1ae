using System.Runtime.InteropServices;

namespace QueltEngine
{
// A float's bit pattern read as a signed integer, from which the math value types build their hashes
// (the class library's float hash folds -0 into 0 and every not-a-number into one value).
[StructLayout(LayoutKind.Explicit)]
internal struct FloatBits
{
    [FieldOffset(0)] float m_Float;
    [FieldOffset(0)] int m_Bits;

    internal static int Of(float value)
    {
        FloatBits bits = new FloatBits();
        bits.m_Float = value;
        return bits.m_Bits;
    }
}
}
