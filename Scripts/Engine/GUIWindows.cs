using System;
using System.Collections;
using System.Collections.Generic;

namespace QueltEngine
{
// In-game windows. GUI.Window only records a window and returns its rect; the windows run later:
// BeginWindows lets the focused window (or the one under the pointer) take an input event first, and
// EndWindows lays out (layout event) or draws (repaint, back-most first) every window. A press
// focuses the window under it and brings it to the front; a window not declared since the last
// layout event disappears.
public partial class GUI
{
    public delegate void WindowFunction(int id);

    static int s_FocusedWindow = -1;
    static bool s_WindowOrderChanged;
    static _Window s_CurrentWindow;

    internal sealed class WindowDragState
    {
        public Vector2 dragStartPos;
        public Rect dragStartRect;
    }

    internal sealed class _Window : IComparable
    {
        internal GUIStyle style;
        internal GUIContent title = new GUIContent();
        internal WindowFunction func;
        internal GUISkin skin;
        internal Rect rect;
        internal int depth;
        internal float opacity = 1;
        internal int id;
        internal bool used;
        internal bool moved;
        internal bool forceRect;
        internal Color color, backgroundColor, contentColor;
        internal Matrix4x4 matrix;
        internal int hint;
        internal bool enabled;

        internal _Window(int id)
        {
            this.id = id;
            depth = _WindowList.instance.windows.Count;
            hint = ("Window" + id).GetHashCode();
        }

        public int CompareTo(object other) { return depth - ((_Window)other).depth; }

        internal void Do()
        {
            GUIUtility.GetControlID(hint, FocusType.Passive);
            s_CurrentWindow = this;
            GUIClip.Push(rect);
            GUIStyle.keyboardFocusShown = id == s_FocusedWindow;
            try
            {
                func(id);
            }
            finally
            {
                GUIStyle.keyboardFocusShown = true;
                GUIClip.Pop(Event.s_Current, Event.s_Current.type);
                s_CurrentWindow = null;
            }
        }

        internal void SetupGUIValues()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }
    }

    internal sealed class _WindowList
    {
        internal static _WindowList instance;
        static _WindowList s_Main;
        static readonly Dictionary<int, _WindowList> s_Owned = new Dictionary<int, _WindowList>();
        internal Hashtable windows = new Hashtable();

        internal static _WindowList For(int ownerID)
        {
            if (ownerID == 0)
            {
                if (s_Main == null)
                    s_Main = new _WindowList();
                return s_Main;
            }
            _WindowList list;
            if (!s_Owned.TryGetValue(ownerID, out list))
            {
                list = new _WindowList();
                s_Owned[ownerID] = list;
            }
            return list;
        }

        internal _Window Get(int id)
        {
            _Window window = (_Window)windows[id];
            if (window == null)
                Debug.LogError("There is no in-game window with the ID " + id);
            return window;
        }
    }

    // ---- declaring windows ----
    public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
    {
        return DoWindow(id, clientRect, func, GUIContent.Temp(text), skin.window, true);
    }
    public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
    {
        return DoWindow(id, clientRect, func, GUIContent.Temp(image), skin.window, true);
    }
    public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
    {
        return DoWindow(id, clientRect, func, content, skin.window, true);
    }
    public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
    {
        return DoWindow(id, clientRect, func, GUIContent.Temp(text), style, true);
    }
    public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
    {
        return DoWindow(id, clientRect, func, GUIContent.Temp(image), style, true);
    }
    public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
    {
        return DoWindow(id, clientRect, func, title, style, true);
    }

    internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style,
                                  bool forceRectOnLayout)
    {
        GUIUtility.CheckOnGUI();
        if (_WindowList.instance == null)
            _WindowList.instance = _WindowList.For(0);
        _Window window = (_Window)_WindowList.instance.windows[id];
        if (window == null)
        {
            window = new _Window(id);
            _WindowList.instance.windows[id] = window;
            s_WindowOrderChanged = true;
        }
        if (!window.moved)
            window.rect = clientRect;
        window.moved = false;
        window.opacity = 1;
        window.style = style;
        window.title.text = title.text;
        window.title.image = title.image;
        window.title.tooltip = title.tooltip;
        window.func = func;
        window.used = true;
        window.enabled = enabled;
        window.color = color;
        window.backgroundColor = backgroundColor;
        window.matrix = matrix;
        window.skin = skin;
        window.contentColor = contentColor;
        window.forceRect = forceRectOnLayout;
        return window.rect;
    }

    public static void DragWindow() { DragWindow(new Rect(0, 0, 10000, 10000)); }

    public static void DragWindow(Rect position)
    {
        GUIUtility.CheckOnGUI();
        _Window window = s_CurrentWindow;
        if (window == null)
        {
            Debug.LogError("DragWindow can only be called inside a window function");
            return;
        }
        int id = GUIUtility.GetControlID(FocusType.Passive);
        WindowDragState state = (WindowDragState)GUIUtility.GetStateObject(typeof(WindowDragState), id);
        Event evt = Event.s_Current;
        switch (evt.GetTypeForControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition) && GUIUtility.hotControl == 0)
            {
                GUIUtility.hotControl = id;
                evt.Use();
                Vector3 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0));
                state.dragStartPos = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                state.dragStartRect = window.rect;
            }
            break;
        case EventType.MouseUp:
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                evt.Use();
            }
            break;
        case EventType.MouseDrag:
            if (GUIUtility.hotControl == id)
            {
                Vector2 moved = GUIClip.GetAbsoluteMousePosition() - state.dragStartPos;
                Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(moved.x, moved.y, 0));
                window.rect = new Rect(p.x, p.y, state.dragStartRect.width, state.dragStartRect.height);
                window.moved = true;
                evt.Use();
            }
            break;
        }
    }

    public static void BringWindowToFront(int windowID)
    {
        GUIUtility.CheckOnGUI();
        _Window window = _WindowList.instance.Get(windowID);
        if (window == null)
            return;
        window.depth = -1;
        s_WindowOrderChanged = true;
    }

    public static void BringWindowToBack(int windowID)
    {
        GUIUtility.CheckOnGUI();
        _Window window = _WindowList.instance.Get(windowID);
        if (window == null)
            return;
        window.depth = 10000;
        s_WindowOrderChanged = true;
    }

    public static void FocusWindow(int windowID)
    {
        GUIUtility.CheckOnGUI();
        s_FocusedWindow = windowID;
    }

    public static void UnfocusWindow()
    {
        GUIUtility.CheckOnGUI();
        s_FocusedWindow = -1;
    }

    // Front first.
    internal static List<_Window> GetSortedWindowList()
    {
        // Without windows every caller walks an empty list: a shared one spares a frame's garbage.
        if (_WindowList.instance.windows.Count == 0)
        {
            s_NoWindows.Clear();
            return s_NoWindows;
        }
        List<_Window> sorted = new List<_Window>();
        foreach (_Window window in _WindowList.instance.windows.Values)
            sorted.Add(window);
        sorted.Sort();
        return sorted;
    }

    static readonly List<_Window> s_NoWindows = new List<_Window>();

    // Leaves GUI.matrix at the last window tried; BeginWindows restores it.
    internal static _Window FindWindowUnderMouse()
    {
        foreach (_Window window in GetSortedWindowList())
        {
            matrix = window.matrix;
            if (window.rect.Contains(Event.s_Current.mousePosition))
                return window;
        }
        return null;
    }

    // ---- running windows ----
    internal static void BeginWindows(Event evt, int skinMode, IDList idList, int windowOwnerID)
    {
        GUILayoutUtility.LayoutCache layout = GUILayoutUtility.current;
        GUILayoutGroup topLevel = layout.topLevel;
        Stack<GUILayoutGroup> layoutGroups = layout.layoutGroups;
        GUILayoutGroup windows = layout.windows;
        _WindowList.instance = _WindowList.For(windowOwnerID);
        Matrix4x4 savedMatrix = matrix;
        try
        {
            _Window target = null;
            switch (Event.s_Current.type)
            {
            case EventType.MouseDown:
                s_FocusedWindow = -1;
                foreach (_Window window in GetSortedWindowList())
                {
                    matrix = window.matrix;
                    if (window.rect.Contains(Event.s_Current.mousePosition))
                    {
                        s_FocusedWindow = window.id;
                        window.depth = -1;
                        target = window;
                        break;
                    }
                }
                if (target != null || s_WindowOrderChanged)
                {
                    int depth = 0;
                    foreach (_Window window in GetSortedWindowList())
                        window.depth = depth++;
                    s_WindowOrderChanged = false;
                }
                break;
            case EventType.MouseUp:
            case EventType.MouseDrag:
                target = GUIUtility.hotControl == 0 ? FindWindowUnderMouse() : FocusedWindow();
                break;
            case EventType.Layout:
                if (_WindowList.instance.windows.Count != 0)
                    foreach (_Window window in _WindowList.instance.windows.Values)
                        window.used = false;
                break;
            case EventType.Repaint:
                return;
            default:
                // The drag-and-drop kinds (9, 10) and 15 go to the window under the pointer.
                int type = (int)Event.s_Current.type;
                target = type == 9 || type == 10 || type == 15 ? FindWindowUnderMouse() : FocusedWindow();
                break;
            }
            if (target != null)
            {
                target.SetupGUIValues();
                IDList remembered = GUIUtility.s_ActiveIDList;
                bool isLayout = Event.s_Current.type == EventType.Layout;
                GUIUtility.SelectIDList(idList, target.id, true, isLayout, true);
                target.Do();
                GUIUtility.SelectIDList(remembered, 0, false, isLayout, false);
                GUIUtility.SetDidGUIWindowsEatLastEvent(true);
            }
        }
        finally
        {
            matrix = savedMatrix;
            layout.topLevel = topLevel;
            layout.layoutGroups = layoutGroups;
            layout.windows = windows;
        }
    }

    static _Window FocusedWindow()
    {
        return (_Window)_WindowList.instance.windows[s_FocusedWindow];
    }

    internal static void EndWindows(IDList idList) { DoEndWindows(idList); }

    internal static void DoEndWindows(IDList idList)
    {
        GUILayoutUtility.LayoutCache layout = GUILayoutUtility.current;
        GUILayoutGroup topLevel = layout.topLevel;
        Stack<GUILayoutGroup> layoutGroups = layout.layoutGroups;
        GUILayoutGroup windows = layout.windows;
        ResetSettings();
        try
        {
            if (_WindowList.instance == null)
                _WindowList.instance = _WindowList.For(0);
            IDList remembered = GUIUtility.s_ActiveIDList;
            switch (Event.s_Current.type)
            {
            case EventType.Layout:
                if (_WindowList.instance.windows.Count == 0)
                {
                    GUIUtility.SelectIDList(remembered, 0, false, true, false);
                    break;
                }
                Hashtable declared = new Hashtable();
                // A window function may declare windows of its own: walk a copy.
                foreach (_Window window in new ArrayList(_WindowList.instance.windows.Values))
                {
                    if (!window.used)
                        continue;
                    GUILayoutOption[] options = window.forceRect
                        ? new GUILayoutOption[] { GUILayout.Width(window.rect.width), GUILayout.Height(window.rect.height) }
                        : null;
                    GUILayoutUtility.BeginWindow(window.id, window.style, options);
                    window.SetupGUIValues();
                    GUIUtility.SelectIDList(idList, window.id, true, true, true);
                    window.Do();
                    GUILayoutUtility.Layout();
                    declared[window.id] = window;
                }
                GUIUtility.SelectIDList(remembered, 0, false, true, false);
                _WindowList.instance.windows = declared;
                break;
            case EventType.Repaint:
                List<_Window> sorted = GetSortedWindowList();
                sorted.Reverse();
                foreach (_Window window in sorted)
                {
                    window.SetupGUIValues();
                    bool hover = window.rect.Contains(Event.s_Current.mousePosition);
                    if (window.style != GUIStyle.none)
                        window.style.Draw(window.rect, window.title, hover, false, window.id == s_FocusedWindow, false);
                    if (hover)
                        GUIUtility.mouseUsed = true;
                    GUIUtility.SelectIDList(idList, window.id, true, false, true);
                    window.Do();
                }
                GUIUtility.SelectIDList(remembered, 0, false, false, false);
                break;
            }
        }
        finally
        {
            layout.topLevel = topLevel;
            layout.layoutGroups = layoutGroups;
            layout.windows = windows;
        }
    }

    // The window the layout placed at a new rect keeps it on its next GUI.Window call.
    internal static Rect GetLayoutWindowRect(int windowID)
    {
        _Window window = _WindowList.instance != null ? _WindowList.instance.Get(windowID) : null;
        return window != null ? window.rect : new Rect();
    }

    internal static void SetLayoutWindowRect(int windowID, Rect rect)
    {
        _Window window = _WindowList.instance != null ? _WindowList.instance.Get(windowID) : null;
        if (window == null)
            return;
        window.rect = rect;
        window.moved = true;
    }
}
}
