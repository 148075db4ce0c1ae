using System;
using System.Collections.Generic;

namespace QueltEngine
{
// The automatic layout's engine: one layout tree per script instance and per in-game window. In a
// layout event each rectangle request records an entry in the innermost open group and gets a dummy
// rect; at the end of that pass the tree is measured and placed. In the events that follow, the same
// requests in the same order take the recorded entries' rects. A used event turns the rest of a pass
// into a walk that moves no cursor.
public class GUILayoutUtility
{
    internal sealed class LayoutCache
    {
        internal GUILayoutGroup topLevel = new GUILayoutGroup();
        internal Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
        internal GUILayoutGroup windows = new GUILayoutGroup();

        internal LayoutCache()
        {
            layoutGroups.Push(topLevel);
        }
    }

    static readonly Dictionary<int, LayoutCache> storedLayouts = new Dictionary<int, LayoutCache>();
    static readonly Dictionary<int, LayoutCache> storedWindows = new Dictionary<int, LayoutCache>();
    internal static LayoutCache current = new LayoutCache();
    static readonly Rect dummyRect = new Rect(0, 0, 1, 1);
    static GUIStyle s_SpaceStyle;

    internal static LayoutCache SelectIDList(int instanceID, bool isWindow)
    {
        Dictionary<int, LayoutCache> table = isWindow ? storedWindows : storedLayouts;
        LayoutCache cache;
        if (!table.TryGetValue(instanceID, out cache))
        {
            cache = new LayoutCache();
            table[instanceID] = cache;
        }
        current.topLevel = cache.topLevel;
        current.layoutGroups = cache.layoutGroups;
        current.windows = cache.windows;
        return cache;
    }

    internal static void Begin(int instanceID)
    {
        LayoutCache cache = SelectIDList(instanceID, false);
        if (Event.s_Current.type == EventType.Layout)
            StartTree(cache, FreshGroup(cache.topLevel));
        else
            Reselect(cache);
    }

    internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
    {
        LayoutCache cache = SelectIDList(windowID, true);
        if (Event.s_Current.type == EventType.Layout)
        {
            GUILayoutGroup root = FreshGroup(cache.topLevel);
            root.style = style;
            root.windowID = windowID;
            if (options != null)
                root.ApplyOptions(options);
            StartTree(cache, root);
        }
        else
            Reselect(cache);
    }

    // A new root and free-group holder for the cache and the working cache; the stack is reused.
    static void StartTree(LayoutCache cache, GUILayoutGroup root)
    {
        GUILayoutGroup windows = FreshGroup(cache.windows);
        cache.topLevel = current.topLevel = root;
        current.layoutGroups.Clear();
        current.layoutGroups.Push(root);
        cache.windows = current.windows = windows;
    }

    // The previous layout pass's group of a cache as a new one (a plain group only: a derived one,
    // such as a scroll group a script made the root, is replaced).
    static GUILayoutGroup FreshGroup(GUILayoutGroup previous)
    {
        if (previous == null || previous.GetType() != typeof(GUILayoutGroup))
            return new GUILayoutGroup();
        previous.ResetToNew();
        return previous;
    }

    static void Reselect(LayoutCache cache)
    {
        current.topLevel = cache.topLevel;
        current.layoutGroups = cache.layoutGroups;
        current.windows = cache.windows;
    }

    internal static void End()
    {
        if (Event.s_Current.type == EventType.Layout)
            Layout();
    }

    internal static void Layout()
    {
        GUILayoutGroup root = current.topLevel;
        if (root.windowID == -1)
        {
            root.CalcWidth();
            root.SetHorizontal(0, Mathf.Min(Screen.width, root.maxWidth));
            root.CalcHeight();
            root.SetVertical(0, Mathf.Min(Screen.height, root.maxHeight));
            LayoutFreeGroup(current.windows);
        }
        else
        {
            LayoutSingleGroup(root);
            LayoutFreeGroup(current.windows);
        }
    }

    internal static void LayoutFromEditorWindow()
    {
        GUILayoutGroup root = current.topLevel;
        root.CalcWidth();
        root.SetHorizontal(0, Screen.width);
        root.CalcHeight();
        root.SetVertical(0, Screen.height);
        LayoutFreeGroup(current.windows);
    }

    internal static float LayoutFromInspector(float width)
    {
        GUILayoutGroup root = current.topLevel;
        if (root != null && root.windowID == -1)
        {
            root.CalcWidth();
            root.SetHorizontal(0, width);
            root.CalcHeight();
            root.SetVertical(0, Mathf.Min(Screen.height, root.maxHeight));
            float height = root.minHeight;
            LayoutFreeGroup(current.windows);
            return height;
        }
        if (root != null)
            LayoutSingleGroup(root);
        return 0;
    }

    internal static void LayoutFreeGroup(GUILayoutGroup toplevel)
    {
        foreach (GUILayoutEntry entry in toplevel.entries)
            LayoutSingleGroup((GUILayoutGroup)entry);
        toplevel.ResetCursor();
    }

    // A group keeps the position stored in its rect and gets its own maximum size, held within the
    // sizes it had before the calculation (an area's are its own size). A window's root is placed at
    // the window's rect, its size held within the root's bounds; a rect the layout changes replaces the
    // window's and is kept by its next GUI.Window call.
    static void LayoutSingleGroup(GUILayoutGroup g)
    {
        if (!g.isWindow)
        {
            float minWidth = g.minWidth, maxWidth = g.maxWidth;
            g.CalcWidth();
            g.SetHorizontal(g.rect.x, Mathf.Clamp(g.maxWidth, minWidth, maxWidth));
            float minHeight = g.minHeight, maxHeight = g.maxHeight;
            g.CalcHeight();
            g.SetVertical(g.rect.y, Mathf.Clamp(g.maxHeight, minHeight, maxHeight));
            return;
        }
        Rect window = GUI.GetLayoutWindowRect(g.windowID);
        g.CalcWidth();
        g.SetHorizontal(window.x, Mathf.Clamp(window.width, g.minWidth, g.maxWidth));
        g.CalcHeight();
        g.SetVertical(window.y, Mathf.Clamp(window.height, g.minHeight, g.maxHeight));
        if (g.rect != window)
            GUI.SetLayoutWindowRect(g.windowID, g.rect);
    }

    public static void BeginGroup(string GroupName) { }
    public static void EndGroup(string groupName) { }

    static GUILayoutGroup CreateGUILayoutGroupInstanceOfType(Type layoutType)
    {
        if (!typeof(GUILayoutGroup).IsAssignableFrom(layoutType))
            throw new ArgumentException("A layout group must be a GUILayoutGroup or derive from it");
        return (GUILayoutGroup)Activator.CreateInstance(layoutType, true);
    }

    internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type layoutType)
    {
        GUILayoutGroup g;
        EventType type = Event.s_Current.type;
        if (type == EventType.Layout || type == EventType.Used)
        {
            g = CreateGUILayoutGroupInstanceOfType(layoutType);
            g.style = style;
            if (options != null)
                g.ApplyOptions(options);
            current.topLevel.Add(g);
        }
        else
        {
            g = current.topLevel.GetNext() as GUILayoutGroup;
            if (g == null)
                throw new ArgumentException("The layout found a control where it recorded a group in the " +
                                            "layout pass; OnGUI declared other controls in this " + type + " event");
            g.ResetCursor();
        }
        current.layoutGroups.Push(g);
        current.topLevel = g;
        return g;
    }

    internal static void EndLayoutGroup()
    {
        current.layoutGroups.Pop();
        current.topLevel = current.layoutGroups.Peek();
    }

    internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Type layoutType)
    {
        GUILayoutGroup g;
        EventType type = Event.s_Current.type;
        if (type == EventType.Layout || type == EventType.Used)
        {
            g = CreateGUILayoutGroupInstanceOfType(layoutType);
            g.style = style;
            current.windows.Add(g);
        }
        else
        {
            g = current.windows.GetNext() as GUILayoutGroup;
            if (g == null)
                throw new ArgumentException("The layout found a control where it recorded an area in the " +
                                            "layout pass; OnGUI declared other controls in this " + type + " event");
            g.ResetCursor();
        }
        current.layoutGroups.Push(g);
        current.topLevel = g;
        return g;
    }

    internal static GUILayoutGroup DoBeginLayoutArea(GUIStyle style, Type layoutType)
    {
        return BeginLayoutArea(style, layoutType);
    }

    internal static GUILayoutGroup topLevel { get { return current.topLevel; } }

    // ---- rectangle requests ----
    public static Rect GetRect(GUIContent content, GUIStyle style) { return DoGetRect(content, style, null); }
    public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoGetRect(content, style, options);
    }

    static Rect DoGetRect(GUIContent content, GUIStyle style, GUILayoutOption[] options)
    {
        GUIUtility.CheckOnGUI();
        switch (Event.s_Current.type)
        {
        case EventType.Layout:
            if (style.isHeightDependantOnWidth)
                current.topLevel.Add(new GUIWordWrapSizer(style, content, options));
            else
            {
                Vector2 size = style.CalcSize(content);
                current.topLevel.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
            }
            return dummyRect;
        case EventType.Used:
            return dummyRect;
        default:
            return current.topLevel.GetNext().rect;
        }
    }

    public static Rect GetRect(float width, float height) { return DoGetRect(width, width, height, height, GUIStyle.none, null); }
    public static Rect GetRect(float width, float height, GUIStyle style) { return DoGetRect(width, width, height, height, style, null); }
    public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
    {
        return DoGetRect(width, width, height, height, GUIStyle.none, options);
    }
    public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoGetRect(width, width, height, height, style, options);
    }
    public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
    {
        return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null);
    }
    public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
    {
        return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, style, null);
    }
    public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                               params GUILayoutOption[] options)
    {
        return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options);
    }
    public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                               params GUILayoutOption[] options)
    {
        return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, style, options);
    }

    static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                          GUILayoutOption[] options)
    {
        switch (Event.s_Current.type)
        {
        case EventType.Layout:
            current.topLevel.Add(new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
            return dummyRect;
        case EventType.Used:
            return dummyRect;
        default:
            return current.topLevel.GetNext().rect;
        }
    }

    public static Rect GetLastRect()
    {
        EventType type = Event.s_Current.type;
        if (type == EventType.Layout || type == EventType.Used)
            return dummyRect;
        return current.topLevel.GetLast();
    }

    public static Rect GetAspectRect(float aspect) { return DoGetAspectRect(aspect, GUIStyle.none, null); }
    public static Rect GetAspectRect(float aspect, GUIStyle style) { return DoGetAspectRect(aspect, style, null); }
    public static Rect GetAspectRect(float aspect, params GUILayoutOption[] options)
    {
        return DoGetAspectRect(aspect, GUIStyle.none, options);
    }
    public static Rect GetAspectRect(float aspect, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoGetAspectRect(aspect, style, options);
    }

    static Rect DoGetAspectRect(float aspect, GUIStyle style, GUILayoutOption[] options)
    {
        switch (Event.s_Current.type)
        {
        case EventType.Layout:
            current.topLevel.Add(new GUIAspectSizer(aspect, options));
            return dummyRect;
        case EventType.Used:
            return dummyRect;
        default:
            return current.topLevel.GetNext().rect;
        }
    }

    internal static GUIStyle spaceStyle
    {
        get
        {
            if (s_SpaceStyle == null)
                s_SpaceStyle = new GUIStyle();
            // Every setter pushes the whole style to its native record: only a changed value is set.
            if (s_SpaceStyle.stretchWidth)
                s_SpaceStyle.stretchWidth = false;
            return s_SpaceStyle;
        }
    }
}
}
