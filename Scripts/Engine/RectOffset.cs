using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// Spacing on the four sides of a rectangle.
[StructLayout(LayoutKind.Sequential)]
public partial class RectOffset
{
    internal int m_Left;
    internal int m_Right;
    internal int m_Top;
    internal int m_Bottom;
    internal GUIStyle m_Owner;

    public int horizontal { get { return m_Left + m_Right; } }
    public int vertical { get { return m_Top + m_Bottom; } }

    // Grows the rectangle by the offsets.
    public Rect Add(Rect rect)
    {
        return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right,
                        rect.height + m_Top + m_Bottom);
    }

    // Shrinks the rectangle by the offsets.
    public Rect Remove(Rect rect)
    {
        return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right,
                        rect.height - m_Top - m_Bottom);
    }
}
}
