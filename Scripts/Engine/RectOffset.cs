using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// Spacing on the four sides of a rectangle. A change pushes the owning style into its native record.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public partial class RectOffset
{
    internal int m_Left;
    internal int m_Right;
    internal int m_Top;
    internal int m_Bottom;
    [NonSerialized] internal GUIStyle m_Owner;

    public RectOffset()
    {
    }

    // Note the order: the horizontal pair first.
    public RectOffset(int left, int right, int top, int bottom)
    {
        m_Left = left;
        m_Right = right;
        m_Top = top;
        m_Bottom = bottom;
    }

    public int left { get { return m_Left; } set { m_Left = value; PushOwner(); } }
    public int right { get { return m_Right; } set { m_Right = value; PushOwner(); } }
    public int top { get { return m_Top; } set { m_Top = value; PushOwner(); } }
    public int bottom { get { return m_Bottom; } set { m_Bottom = value; PushOwner(); } }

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

    public void CopyFrom(RectOffset other)
    {
        m_Left = other.m_Left;
        m_Right = other.m_Right;
        m_Top = other.m_Top;
        m_Bottom = other.m_Bottom;
        PushOwner();
    }

    public override string ToString()
    {
        return string.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", m_Left, m_Right, m_Top, m_Bottom);
    }

    void PushOwner()
    {
        if (m_Owner != null)
            m_Owner.Apply();
    }
}
}
