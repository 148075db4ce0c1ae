using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// One look of a style: background and text colour. A change pushes the owning style into its native
// record.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public partial class GUIStyleState
{
    internal Texture2D m_Background;
    internal Color m_TextColor = new Color(0, 0, 0, 1);
    [NonSerialized] internal GUIStyle m_Owner;

    public Texture2D background
    {
        get { return m_Background; }
        set { m_Background = value; PushOwner(); }
    }

    public Color textColor
    {
        get { return m_TextColor; }
        set { m_TextColor = value; PushOwner(); }
    }

    public void CopyFrom(GUIStyleState other)
    {
        m_Background = other.m_Background;
        m_TextColor = other.m_TextColor;
        PushOwner();
    }

    void PushOwner()
    {
        if (m_Owner != null)
            m_Owner.Apply();
    }
}
}
