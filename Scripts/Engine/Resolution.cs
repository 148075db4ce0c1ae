using System;

namespace QueltEngine
{
// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
//
// A screen resolution. The fourth integer is not exposed; the engine fills it with 0.
public partial struct Resolution
{
    private int m_Width;
    private int m_Height;
    private int m_RefreshRate;
    internal int m_Reserved;

    public int width { get { return m_Width; } set { m_Width = value; } }
    public int height { get { return m_Height; } set { m_Height = value; } }
    public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
}
}
