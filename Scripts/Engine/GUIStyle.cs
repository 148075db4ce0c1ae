using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// How a control looks. It owns a native style record (made by its constructor, refilled after every
// change, freed by its finalizer), which is what draws and measures; those members come with the GUI.
[StructLayout(LayoutKind.Sequential)]
public partial class GUIStyle
{
    internal IntPtr m_NativeStyle;
    internal string m_Name = "";
    internal GUIStyleState m_Normal;
    internal GUIStyleState m_Hover;
    internal GUIStyleState m_Active;
    internal GUIStyleState m_Focused;
    internal GUIStyleState m_OnNormal;
    internal GUIStyleState m_OnHover;
    internal GUIStyleState m_OnActive;
    internal GUIStyleState m_OnFocused;
    internal RectOffset m_Border;
    internal RectOffset m_Padding;
    internal RectOffset m_Margin;
    internal RectOffset m_Overflow;
    internal Font m_Font;
    internal ImagePosition m_ImagePosition = ImagePosition.ImageLeft;
    internal TextAnchor m_Alignment = TextAnchor.UpperLeft;
    internal bool m_WordWrap;
    internal TextClipping m_Clipping = TextClipping.Clip;
    internal Vector2 m_ContentOffset;
    internal Vector2 m_ClipOffset;
    internal float m_FixedWidth;
    internal float m_FixedHeight;
    internal int m_FontSize;
    internal FontStyle m_FontStyle;
    internal bool m_StretchWidth = true;
    internal bool m_StretchHeight;

    // The in-game windows clear it while an unfocused window draws, so no control there shows focus.
    public static bool keyboardFocusShown = true;

    // Used by skins to find styles; not part of the native record.
    public string name { get { return m_Name; } set { m_Name = value; } }

    public bool isHeightDependantOnWidth
    {
        get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != ImagePosition.ImageOnly; }
    }
}
}
