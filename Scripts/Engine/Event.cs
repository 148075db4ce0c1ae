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

    // The running pass's event; the engine's own GUI code reads it here, scripts through `current`.
    internal static Event s_Current;


    static Hashtable s_KeyNames;

    // All fields zero: a mouse down without command name.
    public Event()
    {
    }

    // A copy with its own copy of the command name.
    public Event(Event other)
    {
        CopyInternal(other, this);
    }

    ~Event()
    {
        if (m_CommandString != IntPtr.Zero)
            Cleanup();
    }

    // The event of the running GUI pass; null outside a pass.
    public static Event current
    {
        get
        {
            // A script took the running pass's event: the engine gives the next pass a new copy
            // instead of reusing this one (a copy a script may hold stays as it was).
            if (s_Current != null)
                NoteCurrentTaken();
            return s_Current;
        }
        set { s_Current = value; }
    }

    // The stored type, unfiltered.
    public EventType rawType { get { return (EventType)m_Type; } }

    // For the running pass's event: ignore while the GUI is disabled (repaint, layout and used pass),
    // and mouse presses and releases read as ignore while the mouse is outside the current clip.
    public EventType type
    {
        get
        {
            if (this != s_Current)
                return (EventType)m_Type;
            if (!GUI.enabled)
                return m_Type == (int)EventType.Repaint || m_Type == (int)EventType.Layout || m_Type == (int)EventType.Used
                    ? (EventType)m_Type : EventType.Ignore;
            // Only presses and releases (and the drag-and-drop kinds) depend on the clip; the others are
            // answered without asking it.
            if (m_Type == 0 || m_Type == 1 || m_Type == 9 || m_Type == 10)
                return GUIClip.enabled ? (EventType)m_Type : EventType.Ignore;
            return (EventType)m_Type;
        }
        set { m_Type = (int)value; }
    }

    // The type as one control sees it: while a control is hot, events outside the clip still reach the
    // hot control (and key events the keyboard control).
    public EventType GetTypeForControl(int controlID)
    {
        if (GUIUtility.hotControl == 0)
            return type;
        if (m_Type <= 3)
        {
            if (!GUI.enabled)
                return EventType.Ignore;
            return GUIClip.enabled || GUIUtility.hotControl == controlID ? (EventType)m_Type : EventType.Ignore;
        }
        if (m_Type <= 6)
        {
            if (!GUI.enabled)
                return EventType.Ignore;
            return GUIClip.enabled || GUIUtility.hotControl == controlID || GUIUtility.keyboardControl == controlID
                ? (EventType)m_Type : EventType.Ignore;
        }
        return (EventType)m_Type;
    }

    public KeyCode keyCode { get { return (KeyCode)m_KeyCode; } set { m_KeyCode = (ushort)value; } }

    public string commandName
    {
        get { return ConvertCStringToString(); }
        set { ConvertStringToCString(value); }
    }

    public Ray mouseRay
    {
        get { return new Ray(Vector3.up, Vector3.up); }
        set { }
    }

    public bool isKey
    {
        get
        {
            EventType t = type;
            return t == EventType.KeyDown || t == EventType.KeyUp;
        }
    }

    public bool isMouse
    {
        get
        {
            EventType t = type;
            return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove || t == EventType.MouseDrag;
        }
    }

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

    // A key-down event from a description: leading "&" Alt, "^" Control, "%" Command, "#" Shift, then a
    // key name, a single character, or the name of a KeyCode member.
    public static Event KeyboardEvent(string key)
    {
        Event evt = new Event();
        evt.m_Type = (int)EventType.KeyDown;
        if (string.IsNullOrEmpty(key))
            return evt;
        int at = 0;
        bool modified = false;
        for (; at < key.Length; ++at)
        {
            char c = key[at];
            if (c == '&')
                evt.m_Modifiers |= (int)EventModifiers.Alt;
            else if (c == '^')
                evt.m_Modifiers |= (int)EventModifiers.Control;
            else if (c == '%')
                evt.m_Modifiers |= (int)EventModifiers.Command;
            else if (c == '#')
                evt.m_Modifiers |= (int)EventModifiers.Shift;
            else
                break;
            modified = true;
        }
        string rest = key.Substring(at).ToLower();
        if (s_KeyNames == null)
            s_KeyNames = BuildKeyNames();
        KeyName named = s_KeyNames[rest] as KeyName;
        if (named != null)
        {
            evt.m_Character = named.character;
            evt.m_KeyCode = named.keyCode;
            if (named.functionKey == 1)
                evt.m_Modifiers |= (int)EventModifiers.FunctionKey;
            else if (named.functionKey == -1)
                evt.m_Modifiers &= ~(int)EventModifiers.FunctionKey;
            return evt;
        }
        if (rest.Length == 1)
        {
            evt.m_Character = rest[0];
            evt.m_KeyCode = (ushort)rest[0];
            if (modified)
                evt.m_Character = (char)0;
            return evt;
        }
        try
        {
            evt.m_KeyCode = (ushort)(KeyCode)Enum.Parse(typeof(KeyCode), rest, true);
        }
        catch (ArgumentException)
        {
            Debug.LogError("Unable to find key name that matches '" + rest + "' in the key description '" + key + "'");
        }
        return evt;
    }

    sealed class KeyName
    {
        public char character;
        public ushort keyCode;
        public int functionKey; // 1 set, -1 cleared, 0 untouched

        public KeyName(char character, int keyCode, int functionKey)
        {
            this.character = character;
            this.keyCode = (ushort)keyCode;
            this.functionKey = functionKey;
        }
    }

    static Hashtable BuildKeyNames()
    {
        Hashtable t = new Hashtable();
        for (int i = 0; i <= 9; ++i)
            t["[" + i + "]"] = new KeyName((char)('0' + i), 256 + i, 0);
        t["[.]"] = new KeyName('.', 266, 0);
        t["[/]"] = new KeyName('/', 267, 0);
        t["[-]"] = new KeyName('-', 269, 0);
        t["[+]"] = new KeyName('+', 270, 0);
        t["[=]"] = new KeyName('=', 272, 0);
        t["equals"] = new KeyName('=', 272, 0);
        t["[enter]"] = new KeyName((char)10, 271, 0);
        t["up"] = new KeyName((char)0, 273, 1);
        t["down"] = new KeyName((char)0, 274, 1);
        t["left"] = new KeyName((char)0, 276, 1);
        t["right"] = new KeyName((char)0, 275, 1);
        t["insert"] = new KeyName((char)0, 277, 1);
        t["home"] = new KeyName((char)0, 278, 1);
        t["end"] = new KeyName((char)0, 279, 1);
        t["pagedown"] = new KeyName((char)0, 281, 1);
        t["pageup"] = new KeyName((char)0, 280, 1);
        t["pgup"] = new KeyName((char)0, 280, 1);
        t["pgdown"] = new KeyName((char)0, 281, 1);
        t["backspace"] = new KeyName((char)0, 8, 1);
        t["delete"] = new KeyName((char)0, 127, 1);
        t["tab"] = new KeyName((char)0, 9, 0);
        for (int i = 1; i <= 15; ++i)
            t["f" + i] = new KeyName((char)0, 281 + i, 1);
        t["escape"] = new KeyName((char)0, 27, 0);
        t["return"] = new KeyName((char)10, 13, -1);
        t["space"] = new KeyName(' ', 32, -1);
        return t;
    }

    public override int GetHashCode()
    {
        int h = 1;
        if (isKey)
            h = m_KeyCode;
        if (isMouse)
            h = m_MousePosition.GetHashCode();
        return (h * 37) | m_Modifiers;
    }

    public override bool Equals(object obj)
    {
        if (obj == null)
            return false;
        if (ReferenceEquals(this, obj))
            return true;
        if (obj.GetType() != GetType())
            return false;
        Event other = (Event)obj;
        if (type != other.type || m_Modifiers != other.m_Modifiers)
            return false;
        if (isKey)
            return m_KeyCode == other.m_KeyCode;
        if (isMouse)
            return m_MousePosition == other.m_MousePosition;
        return false;
    }

    public override string ToString()
    {
        if (isKey)
        {
            if (m_Character == 0)
                return string.Format("Event:{0}   Modifiers: {1}   KeyCode: {2}", type, modifiers, keyCode);
            return string.Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}", type, (int)m_Character, modifiers, keyCode);
        }
        if (isMouse)
            return string.Format("Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
        return "" + type;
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
