using System;

namespace QueltEngine
{
// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
//
// A set of layers, bit n for layer n; stored and serialized like the engine's 32-bit layer mask.
public partial struct LayerMask
{
    private int m_LayerBits;

    public int value { get { return m_LayerBits; } set { m_LayerBits = value; } }

    public static implicit operator int(LayerMask mask)
    {
        return mask.m_LayerBits;
    }

    public static implicit operator LayerMask(int intVal)
    {
        LayerMask mask;
        mask.m_LayerBits = intVal;
        return mask;
    }
}
}
