using System;

namespace QueltEngine
{
// The script-facing immediate-mode GUI: the pass's settings (skin, colours, enabled, changed, matrix,
// tooltip, depth) and the simple controls. Every control reacts to the current event and, on a
// repaint, draws through a style. In-game windows are not built: the window entry points answer as
// if no window exists, and no scroll view surrounds any control.
public partial class GUI
{
    // The window ID recorded for controls outside any in-game window.
    internal const int kNoWindow = -1;

    static GUISkin s_Skin;
    static Color s_Color = Color.white;
    static Color s_BackgroundColor = Color.white;
    static Color s_ContentColor = Color.white;
    static bool s_Enabled = true;
    static bool s_Changed;
    static string s_EditorTooltip = "";
    static string s_PassTooltip = "";
    static string s_MouseTooltip = "";
    static Rect s_ToolTipRect;

    static readonly int s_BoxHash = "Box".GetHashCode();
    static readonly int s_ButtonHash = "Button".GetHashCode();
    static readonly int s_RepeatButtonHash = "repeatButton".GetHashCode();
    static readonly int s_ToggleHash = "Toggle".GetHashCode();
    static readonly int s_ButtonGridHash = "ButtonGrid".GetHashCode();
    internal static readonly int s_SliderHash = "Slider".GetHashCode();
    internal static readonly int s_BeginGroupHash = "BeginGroup".GetHashCode();
    internal static readonly int s_ScrollviewHash = "scrollView".GetHashCode();

    // The style-name suffixes of a toolbar's first, middle and last element.
    internal const string kFirstSuffix = "left";
    internal const string kMiddleSuffix = "mid";
    internal const string kLastSuffix = "right";

    public static GUISkin skin
    {
        get
        {
            GUIUtility.CheckOnGUI();
            return s_Skin;
        }
        set
        {
            GUIUtility.CheckOnGUI();
            DoSetSkin(value);
        }
    }

    internal static void DoSetSkin(GUISkin newSkin)
    {
        if (newSkin == null)
            newSkin = GUIUtility.GetDefaultSkin();
        s_Skin = newSkin;
        if (newSkin != null)
            newSkin.MakeCurrent();
    }

    public static Color color { get { return s_Color; } set { s_Color = value; UpdateColors(); } }
    public static Color backgroundColor { get { return s_BackgroundColor; } set { s_BackgroundColor = value; UpdateColors(); } }
    public static Color contentColor { get { return s_ContentColor; } set { s_ContentColor = value; UpdateColors(); } }

    static void UpdateColors()
    {
        INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
    }

    public static bool changed { get { return s_Changed; } set { s_Changed = value; } }

    // While false, input events read as ignore for every control and styles draw disabled.
    public static bool enabled
    {
        get { return s_Enabled; }
        set
        {
            s_Enabled = value;
            Internal_SetEnabled(value);
        }
    }

    // Back to white colours, enabled and no tooltips (each script's pass starts so).
    internal static void ResetSettings()
    {
        s_Color = Color.white;
        s_BackgroundColor = Color.white;
        s_ContentColor = Color.white;
        enabled = true;
        s_EditorTooltip = "";
        s_MouseTooltip = "";
        UpdateColors();
    }

    internal static void ClearPassTooltip()
    {
        s_PassTooltip = "";
    }

    // Refused (with an error) when not invertible.
    public static Matrix4x4 matrix
    {
        get { return GUIClip.GetMatrix(); }
        set { GUIClip.SetMatrix(Event.s_Current, Event.s_Current.type, value); }
    }

    public static string tooltip
    {
        get
        {
            if (!string.IsNullOrEmpty(s_MouseTooltip))
                return s_MouseTooltip;
            if (!string.IsNullOrEmpty(s_EditorTooltip))
                return s_EditorTooltip;
            return s_PassTooltip;
        }
        set
        {
            s_MouseTooltip = value;
            s_EditorTooltip = value;
            s_PassTooltip = value;
        }
    }

    protected static string mouseTooltip { get { return s_MouseTooltip; } }
    protected static Rect tooltipRect { get { return s_ToolTipRect; } set { s_ToolTipRect = value; } }

    public static void SetNextControlName(string name)
    {
        GUIUtility.SetNextKeyboardFocusName(name);
    }

    public static string GetNameOfFocusedControl()
    {
        return GUIUtility.GetNameOfFocusedControl();
    }

    public static void FocusControl(string name)
    {
        GUIUtility.MoveKeyboardFocus(name);
    }

    // ---- Label ----
    public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), s_Skin.label); }
    public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), s_Skin.label); }
    public static void Label(Rect position, GUIContent content) { Label(position, content, s_Skin.label); }
    public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
    public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

    public static void Label(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        Event evt = Event.s_Current;
        if (evt.type != EventType.Repaint)
            return;
        style.Draw(position, content, false, false, false, false);
        if (!string.IsNullOrEmpty(content.tooltip) && position.Contains(evt.mousePosition))
        {
            s_MouseTooltip = content.tooltip;
            s_PassTooltip = content.tooltip;
            Vector2 corner = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
            s_ToolTipRect = new Rect(corner.x, corner.y, position.width, position.height);
        }
    }

    // ---- DrawTexture ----
    public static void DrawTexture(Rect position, Texture image)
    {
        DrawTexture(position, image, ScaleMode.StretchToFill, true, 0);
    }

    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
    {
        DrawTexture(position, image, scaleMode, true, 0);
    }

    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
    {
        DrawTexture(position, image, scaleMode, alphaBlend, 0);
    }

    public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
    {
        GUIUtility.CheckOnGUI();
        if (Event.s_Current.type != EventType.Repaint)
            return;
        if (image == null)
        {
            Debug.LogWarning("null texture passed to GUI.DrawTexture");
            return;
        }
        if (imageAspect == 0)
            imageAspect = (float)image.width / (float)image.height;
        Material material = alphaBlend ? blendMaterial : blitMaterial;
        float destinationAspect = position.width / position.height;
        InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
        arguments.texture = image;
        arguments.color = GUI.color;
        arguments.mat = material;
        switch (scaleMode)
        {
        case ScaleMode.StretchToFill:
            arguments.screenRect = position;
            arguments.sourceRect = new Rect(0, 0, 1, 1);
            break;
        case ScaleMode.ScaleAndCrop:
            arguments.screenRect = position;
            if (imageAspect < destinationAspect)
            {
                float s = imageAspect / destinationAspect;
                arguments.sourceRect = new Rect(0, (1 - s) * 0.5f, 1, s);
            }
            else
            {
                float s = destinationAspect / imageAspect;
                arguments.sourceRect = new Rect(0.5f - s * 0.5f, 0, s, 1);
            }
            break;
        case ScaleMode.ScaleToFit:
            if (imageAspect < destinationAspect)
            {
                float s = imageAspect / destinationAspect;
                arguments.screenRect = new Rect(position.x + position.width * (1 - s) * 0.5f, position.y,
                                                s * position.width, position.height);
            }
            else
            {
                float s = destinationAspect / imageAspect;
                arguments.screenRect = new Rect(position.x, position.y + position.height * (1 - s) * 0.5f,
                                                position.width, s * position.height);
            }
            arguments.sourceRect = new Rect(0, 0, 1, 1);
            break;
        default:
            return;
        }
        Graphics.DrawTexture(ref arguments);
    }

    // ---- Box ----
    public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), s_Skin.box); }
    public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), s_Skin.box); }
    public static void Box(Rect position, GUIContent content) { Box(position, content, s_Skin.box); }
    public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
    public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

    public static void Box(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_BoxHash, FocusType.Passive);
        if (Event.s_Current.type == EventType.Repaint)
            style.Draw(position, content, id);
    }

    // ---- Button ----
    public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), s_Skin.button); }
    public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), s_Skin.button); }
    public static bool Button(Rect position, GUIContent content) { return Button(position, content, s_Skin.button); }
    public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
    public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }

    // True on the release over the button that the press began on.
    public static bool Button(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_ButtonHash, FocusType.Native, position);
        Event evt = Event.s_Current;
        switch (evt.GetTypeForControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.hotControl = id;
                evt.Use();
            }
            return false;
        case EventType.MouseUp:
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                evt.Use();
                return position.Contains(evt.mousePosition);
            }
            return false;
        case EventType.MouseDrag:
            if (GUIUtility.hotControl == id)
                evt.Use();
            return false;
        case EventType.Repaint:
            style.Draw(position, content, id);
            return false;
        }
        return false;
    }

    // ---- RepeatButton ----
    public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), s_Skin.button, FocusType.Native); }
    public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), s_Skin.button, FocusType.Native); }
    public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, s_Skin.button, FocusType.Native); }
    public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, FocusType.Native); }
    public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, FocusType.Native); }
    public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Native); }

    // True on every repaint while held with the pointer over it, and on the release over it.
    static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_RepeatButtonHash, focusType, position);
        Event evt = Event.s_Current;
        switch (evt.GetTypeForControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.hotControl = id;
                evt.Use();
            }
            return false;
        case EventType.MouseUp:
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                evt.Use();
                return position.Contains(evt.mousePosition);
            }
            return false;
        case EventType.Repaint:
            style.Draw(position, content, id);
            return id == GUIUtility.hotControl && position.Contains(evt.mousePosition);
        }
        return false;
    }

    // ---- Toggle ----
    public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), s_Skin.toggle); }
    public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), s_Skin.toggle); }
    public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, s_Skin.toggle); }
    public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
    public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

    public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        return DoToggle(position, GUIUtility.GetControlID(s_ToggleHash, FocusType.Native, position), value, content,
                        style);
    }

    // A release over the toggle that the press began on flips the value and sets `changed`.
    internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
    {
        Event evt = Event.s_Current;
        switch (evt.GetTypeForControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.hotControl = id;
                evt.Use();
            }
            break;
        case EventType.MouseUp:
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                evt.Use();
                if (position.Contains(evt.mousePosition))
                {
                    changed = true;
                    return !value;
                }
            }
            break;
        case EventType.MouseDrag:
            if (GUIUtility.hotControl == id)
                evt.Use();
            break;
        case EventType.Repaint:
            style.Draw(position, content, id, value);
            break;
        }
        return value;
    }

    // ---- Toolbar ----
    public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.Temp(texts), s_Skin.button); }
    public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.Temp(images), s_Skin.button); }
    public static int Toolbar(Rect position, int selected, GUIContent[] content) { return Toolbar(position, selected, content, s_Skin.button); }
    public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(texts), style); }
    public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(images), style); }

    public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        GUIStyle firstStyle, midStyle, lastStyle;
        FindStyles(ref style, out firstStyle, out midStyle, out lastStyle, kFirstSuffix, kMiddleSuffix, kLastSuffix);
        return DoButtonGrid(position, selected, contents, contents.Length, style, firstStyle, midStyle, lastStyle);
    }

    // ---- SelectionGrid ----
    public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null); }
    public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null); }
    public static int SelectionGrid(Rect position, int selected, GUIContent[] content, int xCount) { return SelectionGrid(position, selected, content, xCount, null); }
    public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style); }
    public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style); }

    public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        if (style == null)
            style = s_Skin.button;
        return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
    }

    internal static void FindStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle,
                                    out GUIStyle lastStyle, string first, string mid, string last)
    {
        if (style == null)
            style = skin.button;
        skin.FindSuffixedStyles(style, mid, first, last, out midStyle, out firstStyle, out lastStyle);
        if (midStyle == null)
            midStyle = style;
        if (firstStyle == null)
            firstStyle = midStyle;
        if (lastStyle == null)
            lastStyle = midStyle;
    }

    internal static int CalcTotalHorizSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                              GUIStyle lastStyle)
    {
        if (xCount < 2)
            return 0;
        if (xCount == 2)
            return Mathf.Max(firstStyle.margin.right, lastStyle.margin.left);
        int inner = Mathf.Max(midStyle.margin.left, midStyle.margin.right);
        return Mathf.Max(firstStyle.margin.right, midStyle.margin.left) +
               Mathf.Max(midStyle.margin.right, lastStyle.margin.left) + inner * (xCount - 3);
    }

    static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style,
                            GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
    {
        GUIUtility.CheckOnGUI();
        int count = contents.Length;
        if (count == 0)
            return selected;
        // A column count below one would divide by zero: such a grid is one column.
        if (xCount < 1)
            xCount = 1;
        int id = GUIUtility.GetControlID(s_ButtonGridHash, FocusType.Native, position);
        int rows = count / xCount;
        if (count % xCount != 0)
            rows++;
        float horizontalSpacing = CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle);
        float verticalSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
        float elementWidth = (position.width - horizontalSpacing) / xCount;
        float elementHeight = (position.height - verticalSpacing) / rows;
        if (style.fixedWidth != 0)
            elementWidth = style.fixedWidth;
        if (style.fixedHeight != 0)
            elementHeight = style.fixedHeight;

        Event evt = Event.s_Current;
        switch (evt.GetTypeForControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                Rect[] rects = CalcMouseRects(position, count, xCount, elementWidth, elementHeight, style, firstStyle,
                                              midStyle, lastStyle, false);
                if (GetButtonGridMouseSelection(rects, evt.mousePosition, true) != -1)
                {
                    GUIUtility.hotControl = id;
                    evt.Use();
                }
            }
            break;
        case EventType.MouseDrag:
            if (GUIUtility.hotControl == id)
                evt.Use();
            break;
        case EventType.MouseUp:
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                evt.Use();
                Rect[] rects = CalcMouseRects(position, count, xCount, elementWidth, elementHeight, style, firstStyle,
                                              midStyle, lastStyle, false);
                changed = true;
                return GetButtonGridMouseSelection(rects, evt.mousePosition, true);
            }
            break;
        case EventType.Repaint:
            DrawButtonGrid(position, selected, contents, count, xCount, elementWidth, elementHeight, id, style,
                           firstStyle, midStyle, lastStyle);
            break;
        }
        return selected;
    }

    static void DrawButtonGrid(Rect position, int selected, GUIContent[] contents, int count, int xCount,
                               float elementWidth, float elementHeight, int id, GUIStyle style, GUIStyle firstStyle,
                               GUIStyle midStyle, GUIStyle lastStyle)
    {
        Event evt = Event.s_Current;
        GUIClip.Push(position);
        Rect local = new Rect(0, 0, position.width, position.height);
        Rect[] rects = CalcMouseRects(local, count, xCount, elementWidth, elementHeight, style, firstStyle, midStyle,
                                      lastStyle, false);
        int hot = GUIUtility.hotControl;
        int hoverIndex = GetButtonGridMouseSelection(rects, evt.mousePosition, hot == id);
        if (local.Contains(evt.mousePosition))
            GUIUtility.mouseUsed = true;
        GUIStyle selectedStyle = null;
        for (int i = 0; i < count; i++)
        {
            GUIStyle elementStyle = i == 0 ? firstStyle : midStyle;
            if (i == count - 1)
                elementStyle = lastStyle;
            if (count == 1)
                elementStyle = style;
            if (i == selected)
            {
                selectedStyle = elementStyle;
                continue;
            }
            bool hover = i == hoverIndex && (GUIClip.enabled || hot == id) && (hot == id || hot == 0);
            bool active = hot == id && GUI.enabled;
            elementStyle.Draw(rects[i], contents[i], hover, active, false, false);
        }
        if (selected >= 0 && selected < count)
        {
            bool hover = selected == hoverIndex && (GUIClip.enabled || hot == id) && (hot == id || hot == 0);
            bool active = hot == id || (selected == hoverIndex && hot == 0);
            selectedStyle.Draw(rects[selected], contents[selected], hover, active, true, false);
        }
        GUIClip.Pop(evt, evt.type);
    }

    static Rect[] CalcMouseRects(Rect position, int count, int xCount, float elementWidth, float elementHeight,
                                 GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle,
                                 bool addBorders)
    {
        Rect[] rects = new Rect[count];
        float x = position.x, y = position.y;
        int column = 0;
        GUIStyle current = count == 1 ? style : firstStyle;
        for (int i = 0; i < count; i++)
        {
            Rect r = new Rect(x, y, elementWidth, elementHeight);
            if (addBorders)
                r = current.margin.Add(r);
            r.width = (float)(Math.Round(r.x + r.width) - Math.Round(r.x));
            r.x = (float)Math.Round(r.x);
            rects[i] = r;
            GUIStyle next = i == count - 2 ? lastStyle : midStyle;
            x += elementWidth + Mathf.Max(current.margin.right, next.margin.left);
            current = next;
            column++;
            if (column >= xCount)
            {
                column = 0;
                y += elementHeight + Mathf.Max(style.margin.top, style.margin.bottom);
                x = position.x;
            }
        }
        return rects;
    }

    // The element under the mouse; with findNearest, else the nearest one within a bound.
    static int GetButtonGridMouseSelection(Rect[] rects, Vector2 mousePos, bool findNearest)
    {
        for (int i = 0; i < rects.Length; i++)
            if (rects[i].Contains(mousePos))
                return i;
        if (!findNearest)
            return -1;
        float best = 10000000;
        int bestIndex = -1;
        for (int i = 0; i < rects.Length; i++)
        {
            Rect r = rects[i];
            Vector2 clamped = new Vector2(Mathf.Clamp(mousePos.x, r.xMin, r.xMax), Mathf.Clamp(mousePos.y, r.yMin, r.yMax));
            float distance = (mousePos - clamped).sqrMagnitude;
            if (distance < best)
            {
                bestIndex = i;
                best = distance;
            }
        }
        return bestIndex;
    }
}
}
