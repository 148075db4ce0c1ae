using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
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
}
