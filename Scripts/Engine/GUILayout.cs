using System;

namespace QueltEngine
{
// Controls without rectangles: each asks the automatic layout for a rect measured from its content
// and style (a dummy one in the layout pass) and calls the GUI control of the same name with it.
// Rows, columns and fixed screen areas nest; Space and FlexibleSpace add empty room; the option
// factories override sizes.
public partial class GUILayout
{
    // ---- labels, boxes and buttons ----
    public static void Label(Texture image, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(image), GUI.skin.label, options); }
    public static void Label(string text, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(text), GUI.skin.label, options); }
    public static void Label(GUIContent content, params GUILayoutOption[] options) { DoLabel(content, GUI.skin.label, options); }
    public static void Label(Texture image, GUIStyle style, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(image), style, options); }
    public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(text), style, options); }
    public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { DoLabel(content, style, options); }

    static void DoLabel(GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
    }

    public static void Box(Texture image, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(image), GUI.skin.box, options); }
    public static void Box(string text, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(text), GUI.skin.box, options); }
    public static void Box(GUIContent content, params GUILayoutOption[] options) { DoBox(content, GUI.skin.box, options); }
    public static void Box(Texture image, GUIStyle style, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(image), style, options); }
    public static void Box(string text, GUIStyle style, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(text), style, options); }
    public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { DoBox(content, style, options); }

    static void DoBox(GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
    }

    public static bool Button(Texture image, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(image), GUI.skin.button, options); }
    public static bool Button(string text, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(text), GUI.skin.button, options); }
    public static bool Button(GUIContent content, params GUILayoutOption[] options) { return DoButton(content, GUI.skin.button, options); }
    public static bool Button(Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(image), style, options); }
    public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(text), style, options); }
    public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoButton(content, style, options); }

    static bool DoButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
    }

    public static bool RepeatButton(Texture image, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(image), GUI.skin.button, options); }
    public static bool RepeatButton(string text, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(text), GUI.skin.button, options); }
    public static bool RepeatButton(GUIContent content, params GUILayoutOption[] options) { return DoRepeatButton(content, GUI.skin.button, options); }
    public static bool RepeatButton(Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(image), style, options); }
    public static bool RepeatButton(string text, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(text), style, options); }
    public static bool RepeatButton(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(content, style, options); }

    static bool DoRepeatButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        return GUI.RepeatButton(GUILayoutUtility.GetRect(content, style, options), content, style);
    }

    // ---- toggles, toolbars and selection grids ----
    public static bool Toggle(bool value, Texture image, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(image), GUI.skin.toggle, options); }
    public static bool Toggle(bool value, string text, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(text), GUI.skin.toggle, options); }
    public static bool Toggle(bool value, GUIContent content, params GUILayoutOption[] options) { return DoToggle(value, content, GUI.skin.toggle, options); }
    public static bool Toggle(bool value, Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(image), style, options); }
    public static bool Toggle(bool value, string text, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(text), style, options); }
    public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, content, style, options); }

    static bool DoToggle(bool value, GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
    }

    public static int Toolbar(int selected, string[] texts, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(texts), GUI.skin.button, options); }
    public static int Toolbar(int selected, Texture[] images, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(images), GUI.skin.button, options); }
    public static int Toolbar(int selected, GUIContent[] content, params GUILayoutOption[] options) { return Toolbar(selected, content, GUI.skin.button, options); }
    public static int Toolbar(int selected, string[] texts, GUIStyle style, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(texts), style, options); }
    public static int Toolbar(int selected, Texture[] images, GUIStyle style, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(images), style, options); }

    // The row is as wide as its widest element times the count plus the collapsed margins between
    // the elements' first, middle and last styles. Only the layout event reads the size: the other
    // events take the rect recorded then, so they measure nothing.
    public static int Toolbar(int selected, GUIContent[] contents, GUIStyle style, params GUILayoutOption[] options)
    {
        GUIStyle firstStyle, midStyle, lastStyle;
        GUI.FindStyles(ref style, out firstStyle, out midStyle, out lastStyle, GUI.kFirstSuffix, GUI.kMiddleSuffix, GUI.kLastSuffix);
        if (Event.s_Current.type != EventType.Layout)
            return GUI.Toolbar(GUILayoutUtility.GetRect(0, 0, style, options), selected, contents, style);
        int count = contents.Length;
        Vector2 size = Vector2.zero;
        for (int i = 0; i < count; i++)
        {
            Vector2 element = StyleOfElement(i, count, style, firstStyle, midStyle, lastStyle).CalcSize(contents[i]);
            size.x = Mathf.Max(size.x, element.x);
            size.y = Mathf.Max(size.y, element.y);
        }
        int margins = (count < 2 ? style : firstStyle).margin.left;
        for (int i = 0; i < count - 1; i++)
        {
            margins += Mathf.Max(StyleOfElement(i, count, style, firstStyle, midStyle, lastStyle).margin.right,
                                 StyleOfElement(i + 1, count, style, firstStyle, midStyle, lastStyle).margin.left);
        }
        if (count > 0)
            margins += StyleOfElement(count - 1, count, style, firstStyle, midStyle, lastStyle).margin.right;
        Rect rect = GUILayoutUtility.GetRect(size.x * count + margins, size.y, style, options);
        return GUI.Toolbar(rect, selected, contents, style);
    }

    static GUIStyle StyleOfElement(int i, int count, GUIStyle style, GUIStyle first, GUIStyle mid, GUIStyle last)
    {
        if (count == 1)
            return style;
        if (i == 0)
            return first;
        return i == count - 1 ? last : mid;
    }

    public static int SelectionGrid(int selected, string[] texts, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(texts), xCount, GUI.skin.button, options); }
    public static int SelectionGrid(int selected, Texture[] images, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(images), xCount, GUI.skin.button, options); }
    public static int SelectionGrid(int selected, GUIContent[] content, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, content, xCount, GUI.skin.button, options); }
    public static int SelectionGrid(int selected, string[] texts, int xCount, GUIStyle style, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(texts), xCount, style, options); }
    public static int SelectionGrid(int selected, Texture[] images, int xCount, GUIStyle style, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(images), xCount, style, options); }

    public static int SelectionGrid(int selected, GUIContent[] contents, int xCount, GUIStyle style, params GUILayoutOption[] options)
    {
        return GUI.SelectionGrid(GUIGridSizer.GetRect(contents, xCount, style, options), selected, contents, xCount, style);
    }

    // ---- space ----
    // Pixels long along the current group, 0 across it; never stretches.
    public static void Space(float pixels)
    {
        GUIUtility.CheckOnGUI();
        if (GUILayoutUtility.current.topLevel.isVertical)
            GUILayoutUtility.GetRect(0, pixels, GUILayoutUtility.spaceStyle, new GUILayoutOption[] { Height(pixels) });
        else
            GUILayoutUtility.GetRect(pixels, 0, GUILayoutUtility.spaceStyle, new GUILayoutOption[] { Width(pixels) });
    }

    // Size 0 with stretch weight 10000 along the current group: it takes nearly all surplus room.
    public static void FlexibleSpace()
    {
        GUIUtility.CheckOnGUI();
        GUILayoutOption option = GUILayoutUtility.current.topLevel.isVertical ? ExpandHeight(true) : ExpandWidth(true);
        option.value = 10000;
        GUILayoutUtility.GetRect(0, 0, GUILayoutUtility.spaceStyle, new GUILayoutOption[] { option });
    }

    // ---- rows and columns ----
    public static void BeginHorizontal(params GUILayoutOption[] options) { BeginHorizontal(GUIContent.none, GUIStyle.none, options); }
    public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.none, style, options); }
    public static void BeginHorizontal(string text, GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.Temp(text), style, options); }
    public static void BeginHorizontal(Texture image, GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.Temp(image), style, options); }
    public static void BeginHorizontal(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { BeginLine(content, style, options, false); }

    public static void EndHorizontal() { GUILayoutUtility.EndLayoutGroup(); }

    public static void BeginVertical(params GUILayoutOption[] options) { BeginVertical(GUIContent.none, GUIStyle.none, options); }
    public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.none, style, options); }
    public static void BeginVertical(string text, GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.Temp(text), style, options); }
    public static void BeginVertical(Texture image, GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.Temp(image), style, options); }
    public static void BeginVertical(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { BeginLine(content, style, options, true); }

    public static void EndVertical() { GUILayoutUtility.EndLayoutGroup(); }

    static void BeginLine(GUIContent content, GUIStyle style, GUILayoutOption[] options, bool vertical)
    {
        GUILayoutGroup g = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
        g.isVertical = vertical;
        if (style != GUIStyle.none)
            GUI.Box(g.rect, content, style);
    }

    // ---- areas ----
    public static void BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent.none, GUIStyle.none); }
    public static void BeginArea(Rect screenRect, string text) { BeginArea(screenRect, GUIContent.Temp(text), GUIStyle.none); }
    public static void BeginArea(Rect screenRect, Texture image) { BeginArea(screenRect, GUIContent.Temp(image), GUIStyle.none); }
    public static void BeginArea(Rect screenRect, GUIContent content) { BeginArea(screenRect, content, GUIStyle.none); }
    public static void BeginArea(Rect screenRect, GUIStyle style) { BeginArea(screenRect, GUIContent.none, style); }
    public static void BeginArea(Rect screenRect, string text, GUIStyle style) { BeginArea(screenRect, GUIContent.Temp(text), style); }
    public static void BeginArea(Rect screenRect, Texture image, GUIStyle style) { BeginArea(screenRect, GUIContent.Temp(image), style); }

    // A free group laid out by itself at the area's corner with the area's size; its children are
    // placed from (0, 0) inside a GUI group over the area.
    public static void BeginArea(Rect screenRect, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        GUILayoutGroup g = GUILayoutUtility.BeginLayoutArea(style, typeof(GUILayoutGroup));
        if (Event.s_Current.type == EventType.Layout)
        {
            g.resetCoords = true;
            g.minWidth = g.maxWidth = screenRect.width;
            g.minHeight = g.maxHeight = screenRect.height;
            g.rect = Rect.MinMaxRect(screenRect.xMin, screenRect.yMin, g.rect.xMax, g.rect.yMax);
        }
        GUI.BeginGroup(g.rect, content, style);
    }

    public static void EndArea()
    {
        GUIUtility.CheckOnGUI();
        if (Event.s_Current.type == EventType.Used)
            return;
        GUILayoutUtility.EndLayoutGroup();
        GUI.EndGroup();
    }

    // ---- sliders and scrollbars ----
    // Short texts whose size in the control's style gives its natural size.
    const string kHorizontalMeasure = "mmmm";
    const string kVerticalSliderMeasure = "\n\n\n";
    const string kVerticalScrollbarMeasure = "\n\n\n\n";

    public static float HorizontalSlider(float value, float leftValue, float rightValue, params GUILayoutOption[] options)
    {
        return DoHorizontalSlider(value, leftValue, rightValue, GUI.skin.horizontalSlider, GUI.skin.horizontalSliderThumb, options);
    }

    public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                         params GUILayoutOption[] options)
    {
        return DoHorizontalSlider(value, leftValue, rightValue, slider, thumb, options);
    }

    static float DoHorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                    GUILayoutOption[] options)
    {
        return GUI.HorizontalSlider(GUILayoutUtility.GetRect(GUIContent.Temp(kHorizontalMeasure), slider, options), value,
                                    leftValue, rightValue, slider, thumb);
    }

    public static float VerticalSlider(float value, float leftValue, float rightValue, params GUILayoutOption[] options)
    {
        return DoVerticalSlider(value, leftValue, rightValue, GUI.skin.verticalSlider, GUI.skin.verticalSliderThumb, options);
    }

    public static float VerticalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                       params GUILayoutOption[] options)
    {
        return DoVerticalSlider(value, leftValue, rightValue, slider, thumb, options);
    }

    static float DoVerticalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                  GUILayoutOption[] options)
    {
        return GUI.VerticalSlider(GUILayoutUtility.GetRect(GUIContent.Temp(kVerticalSliderMeasure), slider, options),
                                  value, leftValue, rightValue, slider, thumb);
    }

    public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                            params GUILayoutOption[] options)
    {
        return HorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
    }

    public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, GUIStyle style,
                                            params GUILayoutOption[] options)
    {
        return GUI.HorizontalScrollbar(GUILayoutUtility.GetRect(GUIContent.Temp(kHorizontalMeasure), style, options),
                                       value, size, leftValue, rightValue, style);
    }

    public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                          params GUILayoutOption[] options)
    {
        return VerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
    }

    public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, GUIStyle style,
                                          params GUILayoutOption[] options)
    {
        return GUI.VerticalScrollbar(GUILayoutUtility.GetRect(GUIContent.Temp(kVerticalScrollbarMeasure), style, options),
                                     value, size, topValue, bottomValue, style);
    }

    // ---- scroll views ----
    public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUILayoutOption[] options)
    {
        return BeginScrollView(scrollPosition, false, false, GUI.skin.horizontalScrollbar, GUI.skin.verticalScrollbar,
                               GUI.skin.scrollView, options);
    }

    public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          params GUILayoutOption[] options)
    {
        return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, GUI.skin.horizontalScrollbar,
                               GUI.skin.verticalScrollbar, GUI.skin.scrollView, options);
    }

    public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                          params GUILayoutOption[] options)
    {
        return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollView,
                               options);
    }

    public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                          params GUILayoutOption[] options)
    {
        return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                               verticalScrollbar, GUI.skin.scrollView, options);
    }

    // The scrollbar styles of a background style are the skin's styles named after it.
    public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
    {
        GUIStyle vertical = GUI.skin.FindStyle(style.name + "VerticalScrollbar");
        if (vertical == null)
            vertical = GUI.skin.verticalScrollbar;
        GUIStyle horizontal = GUI.skin.FindStyle(style.name + "HorizontalScrollbar");
        if (horizontal == null)
            horizontal = GUI.skin.horizontalScrollbar;
        return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, new GUILayoutOption[0]);
    }

    // A vertical group that may be smaller than its content; the view rect passed to the GUI scroll view
    // has the content's size as the layout measured it.
    public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background,
                                          params GUILayoutOption[] options)
    {
        GUIUtility.CheckOnGUI();
        GUIScrollGroup g =
            (GUIScrollGroup)GUILayoutUtility.BeginLayoutGroup(background, null, typeof(GUIScrollGroup));
        if (Event.s_Current.type == EventType.Layout)
        {
            g.resetCoords = true;
            g.isVertical = true;
            g.stretchWidth = 1;
            g.stretchHeight = 1;
            g.verticalScrollbar = verticalScrollbar;
            g.horizontalScrollbar = horizontalScrollbar;
            g.needsVerticalScrollbar = alwaysShowVertical;
            g.needsHorizontalScrollbar = alwaysShowHorizontal;
            g.ApplyOptions(options);
        }
        return GUI.BeginScrollView(g.rect, scrollPosition, new Rect(0, 0, g.clientWidth, g.clientHeight),
                                   alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                   background);
    }

    public static void EndScrollView()
    {
        GUILayoutUtility.EndLayoutGroup();
        GUI.EndScrollView();
    }

    // ---- windows ----
    // A window whose contents are laid out: the window's root group takes its rect and options.
    sealed class LayoutedWindow
    {
        readonly GUI.WindowFunction m_Func;
        readonly Rect m_ScreenRect;
        readonly GUILayoutOption[] m_Options;

        internal LayoutedWindow(GUI.WindowFunction func, Rect screenRect, GUILayoutOption[] options)
        {
            m_Func = func;
            m_ScreenRect = screenRect;
            m_Options = options;
        }

        public void DoWindow(int windowID)
        {
            GUILayoutGroup g = GUILayoutUtility.topLevel;
            if (Event.s_Current.type == EventType.Layout)
            {
                g.resetCoords = true;
                g.rect = m_ScreenRect;
                if (m_Options != null)
                    g.ApplyOptions(m_Options);
                g.isWindow = true;
                g.windowID = windowID;
                g.style = GUI._WindowList.instance.Get(windowID).style;
            }
            g.ResetCursor();
            m_Func(windowID);
        }
    }

    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, GUIContent.Temp(text), GUI.skin.window, options);
    }
    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, GUIContent.Temp(image), GUI.skin.window, options);
    }
    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, content, GUI.skin.window, options);
    }
    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, GUIContent.Temp(text), style, options);
    }
    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, GUIContent.Temp(image), style, options);
    }
    public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoWindow(id, screenRect, func, content, style, options);
    }

    static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style,
                         GUILayoutOption[] options)
    {
        GUIUtility.CheckOnGUI();
        LayoutedWindow window = new LayoutedWindow(func, screenRect, options);
        return GUI.Window(id, screenRect, window.DoWindow, content, style);
    }

    // ---- options ----
    public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Type.fixedWidth, width); }
    public static GUILayoutOption MinWidth(float minWidth) { return new GUILayoutOption(GUILayoutOption.Type.minWidth, minWidth); }
    public static GUILayoutOption MaxWidth(float maxWidth) { return new GUILayoutOption(GUILayoutOption.Type.maxWidth, maxWidth); }
    public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Type.fixedHeight, height); }
    public static GUILayoutOption MinHeight(float minHeight) { return new GUILayoutOption(GUILayoutOption.Type.minHeight, minHeight); }
    public static GUILayoutOption MaxHeight(float maxHeight) { return new GUILayoutOption(GUILayoutOption.Type.maxHeight, maxHeight); }
    public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchWidth, expand ? 1 : 0); }
    public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchHeight, expand ? 1 : 0); }
}
}
