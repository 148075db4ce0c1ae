using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// One look of a style: background and text colour. The owning style is pushed to its native record
// when either changes (that push comes with the GUI).
[StructLayout(LayoutKind.Sequential)]
public partial class GUIStyleState
{
    internal Texture2D m_Background;
    internal Color m_TextColor = new Color(0, 0, 0, 1);
    internal GUIStyle m_Owner;
}
}
