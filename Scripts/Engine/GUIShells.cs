using System;
using System.Collections;
using System.Runtime.InteropServices;

// The immediate-mode GUI classes that the script manager looks up at start-up, with the layouts the
// native side relies on. Drawing, clipping and the control-ID lists themselves come with the GUI.
namespace QueltEngine
{
// The type of a GUI event. 9 and 10 (drag-and-drop kinds) and 15 are never produced by this player and
// have no names; code that must tell them apart compares the numbers.
public enum EventType
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    Ignore = 11,
    Used = 12
}

[Flags]
public enum EventModifiers
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64
}

// One GUI input event. Its fields are the engine's input event record, field for field: the engine
// copies native events into it and passes it to the GUI by reference. The command name is a
// NUL-terminated UTF-8 buffer that the event owns.
[StructLayout(LayoutKind.Sequential)]
public partial class Event
{
    private int m_Type;
    private Vector2 m_MousePosition;
    private Vector2 m_Delta;
    private int m_Button;
    private int m_Modifiers;
    private float m_Pressure;
    private int m_ClickCount;
    private char m_Character;
    private ushort m_KeyCode;
    private IntPtr m_CommandString;

    private static Event s_Current;

    // All fields zero: a mouse down without command name.
    public Event()
    {
    }

    // The event of the running GUI pass; null outside a pass.
    public static Event current { get { return s_Current; } set { s_Current = value; } }

    // The stored type, unfiltered.
    public EventType rawType { get { return (EventType)m_Type; } }

    public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
    public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }
    public int button { get { return m_Button; } set { m_Button = value; } }
    public EventModifiers modifiers
    {
        get { return (EventModifiers)m_Modifiers; }
        set { m_Modifiers = (int)value; }
    }
    public float pressure { get { return m_Pressure; } set { m_Pressure = value; } }
    public int clickCount { get { return m_ClickCount; } set { m_ClickCount = value; } }
    public char character { get { return m_Character; } set { m_Character = value; } }

    public bool shift { get { return HasModifier(EventModifiers.Shift); } set { SetModifier(EventModifiers.Shift, value); } }
    public bool control { get { return HasModifier(EventModifiers.Control); } set { SetModifier(EventModifiers.Control, value); } }
    public bool alt { get { return HasModifier(EventModifiers.Alt); } set { SetModifier(EventModifiers.Alt, value); } }
    public bool command { get { return HasModifier(EventModifiers.Command); } set { SetModifier(EventModifiers.Command, value); } }
    public bool capsLock { get { return HasModifier(EventModifiers.CapsLock); } set { SetModifier(EventModifiers.CapsLock, value); } }
    public bool numeric { get { return HasModifier(EventModifiers.Numeric); } set { SetModifier(EventModifiers.Numeric, value); } }
    public bool functionKey { get { return HasModifier(EventModifiers.FunctionKey); } }

    public void Use()
    {
        m_Type = (int)EventType.Used;
    }

    private bool HasModifier(EventModifiers bit)
    {
        return (m_Modifiers & (int)bit) != 0;
    }

    private void SetModifier(EventModifiers bit, bool on)
    {
        if (on)
            m_Modifiers |= (int)bit;
        else
            m_Modifiers &= ~(int)bit;
    }
}

// Where content sits in its rectangle, row by row from the upper left.
public enum TextAnchor
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
}

public enum ImagePosition
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3
}

public enum TextClipping
{
    Overflow = 0,
    Clip = 1
}

public enum FontStyle
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3
}

// A font asset.
public partial class Font : Object
{
}

// One look of a style: background and text colour. The owning style is pushed to its native record
// when either changes (that push comes with the GUI).
[StructLayout(LayoutKind.Sequential)]
public partial class GUIStyleState
{
    internal Texture2D m_Background;
    internal Color m_TextColor = new Color(0, 0, 0, 1);
    internal GUIStyle m_Owner;
}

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

// The control-ID list of one GUI state. m_GUIState is the native state; the engine sets it to zero when
// the owning script's instance is released. Handing out IDs comes with the GUI.
[StructLayout(LayoutKind.Sequential)]
public partial class IDList
{
    internal IntPtr m_GUIState;
    internal ArrayList m_FocusableIDs;

    internal IDList(IntPtr guiState)
    {
        m_GUIState = guiState;
        m_FocusableIDs = new ArrayList();
    }
}

// The GUI's process-wide control state. The engine's GUI manager reads and writes the keyboard
// control through Internal_GetKeyboardControl / Internal_SetKeyboardControl (looked up by name at
// start-up), which bypass the focus notifications of the script-facing setter.
public partial class GUIUtility
{
    internal static int s_HotControl;
    internal static int s_KeyboardControl;

    // The control that owns the mouse; 0 for none.
    public static int hotControl { get { return s_HotControl; } set { s_HotControl = value; } }

    internal static int Internal_GetKeyboardControl()
    {
        return s_KeyboardControl;
    }

    internal static void Internal_SetKeyboardControl(int value)
    {
        s_KeyboardControl = value;
    }
}
}
