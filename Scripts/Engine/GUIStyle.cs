using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The arguments of a style draw, in the order the native side reads them.
[StructLayout(LayoutKind.Sequential)]
internal struct Internal_DrawArguments
{
    public string text;
    public Texture image;
    public IntPtr target;
    public Rect position;
}

// The arguments of a text-field draw, in the order the native side reads them.
[StructLayout(LayoutKind.Sequential)]
internal struct Internal_DrawWithTextSelectionArguments
{
    public IntPtr target;
    public string text;
    public Texture image;
    public Rect position;
    public int firstPos;
    public int lastPos;
    public Color cursorColor;
    public Color selectionColor;
}

// How a control looks. It owns a native style record (made by its constructor, refilled after every
// change, released by its finalizer), which is what draws and measures. The eight looks and four
// offsets belong to the style: assigning one copies its values.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public partial class GUIStyle
{
    [NonSerialized] internal IntPtr m_NativeStyle;
    // A style read from a file gets its values written into its fields after its constructor pushed
    // the defaults; the first draw or measurement pushes them once more.
    [NonSerialized] bool m_UsedOnce;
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

    static GUIStyle s_None;

    public GUIStyle()
    {
        CreateChildren();
        Init();
        GrabChildrenObjects();
        Apply();
    }

    public GUIStyle(GUIStyle other)
    {
        CreateChildren();
        Init();
        m_Normal.CopyFrom(other.m_Normal);
        m_Hover.CopyFrom(other.m_Hover);
        m_Active.CopyFrom(other.m_Active);
        m_Focused.CopyFrom(other.m_Focused);
        m_OnNormal.CopyFrom(other.m_OnNormal);
        m_OnHover.CopyFrom(other.m_OnHover);
        m_OnActive.CopyFrom(other.m_OnActive);
        m_OnFocused.CopyFrom(other.m_OnFocused);
        m_Border.CopyFrom(other.m_Border);
        m_Padding.CopyFrom(other.m_Padding);
        m_Margin.CopyFrom(other.m_Margin);
        m_Overflow.CopyFrom(other.m_Overflow);
        m_Font = other.m_Font;
        m_ImagePosition = other.m_ImagePosition;
        m_Alignment = other.m_Alignment;
        m_WordWrap = other.m_WordWrap;
        m_Clipping = other.m_Clipping;
        m_ContentOffset = other.m_ContentOffset;
        m_ClipOffset = other.m_ClipOffset;
        m_FixedWidth = other.m_FixedWidth;
        m_FixedHeight = other.m_FixedHeight;
        m_FontSize = other.m_FontSize;
        m_FontStyle = other.m_FontStyle;
        m_StretchWidth = other.m_StretchWidth;
        m_StretchHeight = other.m_StretchHeight;
        m_Name = other.m_Name;
        GrabChildrenObjects();
        Apply();
    }

    // The native record is handed to the main thread for deletion; Cleanup clears the pointer.
    ~GUIStyle()
    {
        Cleanup();
    }

    void CreateChildren()
    {
        m_Normal = new GUIStyleState();
        m_Hover = new GUIStyleState();
        m_Active = new GUIStyleState();
        m_Focused = new GUIStyleState();
        m_OnNormal = new GUIStyleState();
        m_OnHover = new GUIStyleState();
        m_OnActive = new GUIStyleState();
        m_OnFocused = new GUIStyleState();
        m_Border = new RectOffset();
        m_Padding = new RectOffset();
        m_Margin = new RectOffset();
        m_Overflow = new RectOffset();
    }

    void GrabChildrenObjects()
    {
        m_Normal.m_Owner = this;
        m_Hover.m_Owner = this;
        m_Active.m_Owner = this;
        m_Focused.m_Owner = this;
        m_OnNormal.m_Owner = this;
        m_OnHover.m_Owner = this;
        m_OnActive.m_Owner = this;
        m_OnFocused.m_Owner = this;
        m_Border.m_Owner = this;
        m_Padding.m_Owner = this;
        m_Margin.m_Owner = this;
        m_Overflow.m_Owner = this;
    }

    // Pushes every value into the native record.
    internal void Apply()
    {
        Internal_ApplyToCache(this);
    }

    IntPtr NativeForUse()
    {
        if (!m_UsedOnce)
        {
            m_UsedOnce = true;
            Internal_ApplyToCache(this);
        }
        return m_NativeStyle;
    }

    public static GUIStyle none
    {
        get
        {
            if (s_None == null)
                s_None = new GUIStyle();
            return s_None;
        }
    }

    // Used by skins to find styles; not part of the native record.
    public string name { get { return m_Name; } set { m_Name = value; } }

    public GUIStyleState normal { get { return m_Normal; } set { m_Normal.CopyFrom(value); } }
    public GUIStyleState hover { get { return m_Hover; } set { m_Hover.CopyFrom(value); } }
    public GUIStyleState active { get { return m_Active; } set { m_Active.CopyFrom(value); } }
    public GUIStyleState focused { get { return m_Focused; } set { m_Focused.CopyFrom(value); } }
    public GUIStyleState onNormal { get { return m_OnNormal; } set { m_OnNormal.CopyFrom(value); } }
    public GUIStyleState onHover { get { return m_OnHover; } set { m_OnHover.CopyFrom(value); } }
    public GUIStyleState onActive { get { return m_OnActive; } set { m_OnActive.CopyFrom(value); } }
    public GUIStyleState onFocused { get { return m_OnFocused; } set { m_OnFocused.CopyFrom(value); } }
    public RectOffset border { get { return m_Border; } set { m_Border.CopyFrom(value); } }
    public RectOffset padding { get { return m_Padding; } set { m_Padding.CopyFrom(value); } }
    public RectOffset margin { get { return m_Margin; } set { m_Margin.CopyFrom(value); } }
    public RectOffset overflow { get { return m_Overflow; } set { m_Overflow.CopyFrom(value); } }

    public Font font { get { return m_Font; } set { m_Font = value; Apply(); } }
    public ImagePosition imagePosition { get { return m_ImagePosition; } set { m_ImagePosition = value; Apply(); } }
    public TextAnchor alignment { get { return m_Alignment; } set { m_Alignment = value; Apply(); } }
    public bool wordWrap { get { return m_WordWrap; } set { m_WordWrap = value; Apply(); } }
    public TextClipping clipping { get { return m_Clipping; } set { m_Clipping = value; Apply(); } }
    public Vector2 contentOffset { get { return m_ContentOffset; } set { m_ContentOffset = value; Apply(); } }
    public Vector2 clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
    internal Vector2 Internal_clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
    public float fixedWidth { get { return m_FixedWidth; } set { m_FixedWidth = value; Apply(); } }
    public float fixedHeight { get { return m_FixedHeight; } set { m_FixedHeight = value; Apply(); } }
    public int fontSize { get { return m_FontSize; } set { m_FontSize = value; Apply(); } }
    public FontStyle fontStyle { get { return m_FontStyle; } set { m_FontStyle = value; Apply(); } }
    public bool stretchWidth { get { return m_StretchWidth; } set { m_StretchWidth = value; Apply(); } }
    public bool stretchHeight { get { return m_StretchHeight; } set { m_StretchHeight = value; Apply(); } }

    // The line spacing of the style's current font at its size, rounded.
    public float lineHeight { get { return Mathf.Round(Internal_GetLineHeight(NativeForUse())); } }

    public bool isHeightDependantOnWidth
    {
        get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != ImagePosition.ImageOnly; }
    }

    public override string ToString()
    {
        return string.Format("GUIStyle '{0}'", m_Name);
    }

    // A style of the current skin by name; without a current skin, the error style.
    public static implicit operator GUIStyle(string str)
    {
        if (GUISkin.current == null)
        {
            Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI");
            return GUISkin.error;
        }
        return GUISkin.current.GetStyle(str);
    }

    // ---- drawing ----
    public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, null, null, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, text, null, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, null, image, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIContent content, int controlID)
    {
        Draw(position, content, controlID, false);
    }

    // Hover, active and keyboard-focus looks from the current event and the hot and keyboard controls.
    public void Draw(Rect position, GUIContent content, int controlID, bool on)
    {
        Event evt = Event.s_Current;
        bool contains = position.Contains(evt.mousePosition);
        bool hovering = contains && GUIClip.enabled;
        if (hovering)
            GUIUtility.mouseUsed = true;
        int hot = GUIUtility.hotControl;
        bool isHover = hovering && (hot == controlID || hot == 0);
        bool isActive = hot == controlID && GUI.enabled && contains;
        bool hasKeyboardFocus = GUIUtility.keyboardControl == controlID && GUI.enabled && keyboardFocusShown;
        Internal_Draw(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
    }

    void Internal_Draw(Rect position, string text, Texture image, bool isHover, bool isActive, bool on,
                       bool hasKeyboardFocus)
    {
        Internal_DrawArguments arguments = new Internal_DrawArguments();
        arguments.target = NativeForUse();
        arguments.position = position;
        arguments.text = text;
        arguments.image = image;
        Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
    }

    // The cursor colour of this moment: shown in the first half of each flash period since the last
    // press, release or key, always shown with a period of 0.
    static Color CursorColorNow()
    {
        GUISettings settings = GUI.skin.settings;
        float speed = settings.cursorFlashSpeed;
        if (speed == 0)
            return settings.cursorColor;
        double elapsed = (double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset();
        double phase = (elapsed % speed) / speed;
        return phase < 0.5 ? settings.cursorColor : new Color(0, 0, 0, 0);
    }

    public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
    {
        if (Event.s_Current.type != EventType.Repaint)
            return;
        Apply();
        Color cursorColor = CursorColorNow();
        INTERNAL_CALL_Internal_DrawCursor(m_NativeStyle, ref position, content.text, content.image, character,
                                          ref cursorColor);
    }

    public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                      int lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }

    internal void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                        int lastSelectedCharacter, bool drawSelectionAsComposition)
    {
        Event evt = Event.s_Current;
        Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
        arguments.target = NativeForUse();
        arguments.text = content.text;
        arguments.image = content.image;
        arguments.position = position;
        arguments.firstPos = firstSelectedCharacter;
        arguments.lastPos = lastSelectedCharacter;
        arguments.cursorColor = CursorColorNow();
        arguments.selectionColor = GUI.skin.settings.selectionColor;
        bool isHover = position.Contains(evt.mousePosition);
        bool isActive = GUIUtility.hotControl == controlID;
        bool hasKeyboardFocus = GUIUtility.keyboardControl == controlID && keyboardFocusShown;
        Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus,
                                       drawSelectionAsComposition);
    }

    // ---- measuring ----
    public Vector2 CalcSize(GUIContent content)
    {
        Vector2 size;
        Internal_CalcSize(NativeForUse(), content.text, content.image, out size);
        return size;
    }

    public float CalcHeight(GUIContent content, float width)
    {
        return Internal_CalcHeight(NativeForUse(), content.text, content.image, width);
    }

    public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
    {
        Internal_CalcMinMaxWidth(NativeForUse(), content.text, content.image, out minWidth, out maxWidth);
    }

    public Vector2 CalcScreenSize(Vector2 contentSize)
    {
        return new Vector2(
            m_FixedWidth != 0 ? m_FixedWidth : Mathf.Ceil(contentSize.x + m_Padding.left + m_Padding.right),
            m_FixedHeight != 0 ? m_FixedHeight : Mathf.Ceil(contentSize.y + m_Padding.top + m_Padding.bottom));
    }

    public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
    {
        Apply();
        Vector2 result;
        INTERNAL_CALL_Internal_GetCursorPixelPosition(m_NativeStyle, ref position, content.text, content.image,
                                                      cursorStringIndex, out result);
        return result;
    }

    public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
    {
        Apply();
        return INTERNAL_CALL_Internal_GetCursorStringIndex(m_NativeStyle, ref position, content.text, content.image,
                                                           ref cursorPixelPosition);
    }
}
}
