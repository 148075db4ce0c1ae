using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The GUI's process-wide control state: control IDs from the active ID list, the hot control (owns the
// mouse), the keyboard control (owns keyboard focus), per-control state objects, named controls and Tab
// focus cycling, and the begin and end of one script's GUI pass, which the engine calls by name. The
// engine also reads and writes the keyboard control through Internal_GetKeyboardControl /
// Internal_SetKeyboardControl, which bypass the focus notifications of the script-facing setter.
public partial class GUIUtility
{
    internal static int s_HotControl;
    internal static int s_KeyboardControl;
    internal static IDList s_ActiveIDList;
    internal static bool s_InsideOnGUI;
    internal static int s_SkinMode;
    internal static int s_ScriptInstanceID;
    internal static readonly Rect s_UnsetRect = new Rect(0f, 0f, 1f, 1f);
    internal static int s_TabSearchState;
    internal static int s_TabFirst, s_TabPrevious, s_TabNext, s_TabLast;
    internal static Hashtable s_ControlRects = new Hashtable();
    internal static object s_TopScrollView;

    // ---- control IDs ----
    public static int GetControlID(FocusType focus) { return s_ActiveIDList.GetNext(0, focus); }
    public static int GetControlID(int hint, FocusType focus) { return s_ActiveIDList.GetNext(hint, focus); }
    public static int GetControlID(FocusType focus, Rect position) { return s_ActiveIDList.GetNext(0, focus, position); }
    public static int GetControlID(int hint, FocusType focus, Rect position) { return s_ActiveIDList.GetNext(hint, focus, position); }
    public static int GetControlID(GUIContent contents, FocusType focus) { return s_ActiveIDList.GetNext(contents.hash, focus); }
    public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
    {
        return s_ActiveIDList.GetNext(contents.hash, focus, position);
    }

    public static object GetStateObject(Type t, int controlID) { return s_ActiveIDList.GetStateObject(t, controlID); }
    public static object QueryStateObject(Type t, int controlID) { return s_ActiveIDList.QueryStateObject(t, controlID); }
    internal static void SkipToControlID(int id) { s_ActiveIDList.SkipToControlID(id); }

    internal static void SelectIDList(IDList idList, int instanceID, bool isWindow, bool isLayout, bool reset)
    {
        s_ActiveIDList = idList;
        GUILayoutUtility.SelectIDList(instanceID, isWindow);
        if (reset && idList != null)
            idList.Reset(isLayout);
    }

    // ---- hot and keyboard control ----
    public static int hotControl { get { return s_HotControl; } set { s_HotControl = value; } }

    public static int keyboardControl
    {
        get { return s_KeyboardControl; }
        set
        {
            IKeyboardControl old = QueryStateObject(typeof(object), s_KeyboardControl) as IKeyboardControl;
            if (old != null)
                old.KeyboardFocusLost();
            s_KeyboardControl = value;
            SetKeyboardScriptInstanceID(s_ScriptInstanceID);
            IKeyboardControl gained = QueryStateObject(typeof(object), value) as IKeyboardControl;
            if (gained != null)
                gained.KeyboardFocusGained();
        }
    }

    internal static int Internal_GetKeyboardControl()
    {
        return s_KeyboardControl;
    }

    internal static void Internal_SetKeyboardControl(int value)
    {
        s_KeyboardControl = value;
    }

    public static bool mouseUsed { get { return GetMouseUsed(); } set { SetMouseUsed(value); } }

    // Where the platform places an input method's candidate window: under the text cursor, in screen
    // points (written by TextEditor.DrawCursor).
    public static Vector2 textFieldCursorPos
    {
        get
        {
            Vector2 value;
            INTERNAL_get_textFieldCursorPos(out value);
            return value;
        }
        set { INTERNAL_set_textFieldCursorPos(ref value); }
    }

    internal static bool DecodeKeyboardControl(FocusType focus)
    {
        int f = (int)focus;
        return f == 1 || f >= 3;
    }

    // ---- named controls ----
    public static void SetNextKeyboardFocusName(string name)
    {
        IDList.s_NextFocusName = name;
    }

    public static void MoveKeyboardFocus(string name)
    {
        IDList.NamedControl control = IDList.namedControls[name] as IDList.NamedControl;
        if (control != null && control.GetType() == typeof(IDList.NamedControl) && control.id != s_KeyboardControl)
            control.MoveKeyboardFocusToThisControl();
    }

    public static string GetNameOfFocusedControl()
    {
        if (s_KeyboardControl < 0)
            return "";
        foreach (DictionaryEntry entry in IDList.namedControls)
        {
            IDList.NamedControl control = entry.Value as IDList.NamedControl;
            if (control != null && control.id == s_KeyboardControl)
                return (string)entry.Key;
        }
        return "";
    }

    // ---- Tab search over every keyboard-focusable control of one key-down dispatch ----
    internal static void BeginTabControlSearch()
    {
        s_TabSearchState = 1;
        s_TabFirst = s_TabPrevious = s_TabNext = s_TabLast = 0;
    }

    internal static void AdvanceTabSearch(int id)
    {
        switch (s_TabSearchState)
        {
        case 1:
            if (s_TabFirst == 0)
                s_TabFirst = id;
            if (id == s_KeyboardControl)
                s_TabSearchState = 2;
            else
                s_TabPrevious = id;
            break;
        case 2:
            s_TabNext = id;
            s_TabSearchState = 3;
            break;
        }
        if (s_TabSearchState >= 1 && s_TabSearchState <= 3)
            s_TabLast = id;
    }

    internal static void EndTabControlSearch(int direction)
    {
        if (direction != 1 && direction != -1)
            return;
        int backward = s_TabPrevious != 0 ? s_TabPrevious : s_TabLast;
        switch (s_TabSearchState)
        {
        case 0:
            Debug.LogError("The Tab search was ended without having begun");
            return;
        case 1:
            s_KeyboardControl = direction == 1 ? s_TabFirst : s_TabLast;
            break;
        case 2:
            s_KeyboardControl = direction == 1 ? s_TabFirst : backward;
            break;
        case 3:
            s_KeyboardControl = direction == 1 ? s_TabNext : backward;
            break;
        default:
            Debug.Log("The Tab search ended in an unknown state " + s_TabSearchState);
            break;
        }
    }

    // ---- focus movement through the active list ----
    internal static void MoveKeyboardFocus(int current, bool forward, bool reportEnd)
    {
        ArrayList ids = s_ActiveIDList.m_FocusableIDs;
        int count = ids.Count;
        int n = current == -1 ? -1 : ids.IndexOf(current);
        if (n == -1)
            n = forward ? -1 : count;
        n += forward ? 1 : -1;
        if (n >= count)
        {
            if (reportEnd)
                SetKeyboardDirection(1);
            else if (count >= 1)
                keyboardControl = (int)ids[0];
        }
        else if (n < 0)
        {
            if (reportEnd)
                SetKeyboardDirection(-1);
            else if (count >= 1)
                keyboardControl = (int)ids[count - 1];
        }
        else
            keyboardControl = (int)ids[n];
    }

    // Moves the keyboard focus to the next (or previous) control of the active list and scrolls the
    // scroll view around the old focus, when one was seen, to bring the new one into view.
    public static void MoveNextAndScroll(bool forward)
    {
        int old = s_KeyboardControl;
        MoveKeyboardFocus(old, forward, true);
        if (s_KeyboardControl == old || s_TopScrollView == null || !s_ControlRects.ContainsKey(s_KeyboardControl))
            return;
        // The rectangle is the one the control gave in its own coordinates, those of the view's content.
        ((GUI.ScrollViewState)s_TopScrollView).ScrollTo((Rect)s_ControlRects[s_KeyboardControl]);
    }

    internal static void CycleKeyboardWithinCurrentList()
    {
        Event current = Event.s_Current;
        if (current == null || current.rawType != EventType.KeyDown || (int)current.keyCode != 9)
            return;
        if (s_ActiveIDList.m_FocusableIDs.Contains(s_KeyboardControl))
            MoveKeyboardFocus(s_KeyboardControl, !current.shift, false);
    }

    // ---- the pass ----
    public static void CheckOnGUI()
    {
        if (!s_InsideOnGUI)
            throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
    }

    public static void ExitGUI()
    {
        throw new ExitGUIException();
    }

    internal static int GetCurrentScriptInstanceID()
    {
        return s_ScriptInstanceID;
    }

    public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
    {
        return GUIClip.Unclip(guiPoint);
    }

    public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
    {
        return GUIClip.Clip(screenPoint);
    }

    public static void RotateAroundPivot(float angle, Vector2 pivotPoint)
    {
        Matrix4x4 m = GUI.matrix;
        GUI.matrix = Matrix4x4.identity;
        Vector2 p = GUIClip.Unclip(pivotPoint);
        Matrix4x4 r = Matrix4x4.TRS(p, Quaternion.Euler(0f, 0f, angle), Vector3.one) *
                      Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
        GUI.matrix = r * m;
    }

    public static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
    {
        Matrix4x4 m = GUI.matrix;
        Vector2 p = GUIClip.Unclip(pivotPoint);
        Matrix4x4 s = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1f)) *
                      Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
        GUI.matrix = s * m;
    }

    // The skin of the current skin mode: the built-in skin (other modes have none).
    internal static GUISkin GetDefaultSkin()
    {
        return GetBuiltinSkin(s_SkinMode);
    }

    internal static GUISkin GetBuiltinSkin(int skin)
    {
        object loaded = Internal_LoadSkin(skin, typeof(GUISkin));
        return loaded != null && loaded.GetType() == typeof(GUISkin) ? (GUISkin)loaded : null;
    }

    internal static void BeginGUI(Event evt, int skinMode, int instanceID, int useGUILayout, IDList idList)
    {
        s_InsideOnGUI = true;
        s_SkinMode = skinMode;
        s_ScriptInstanceID = instanceID;
        GUI.skin = null;
        Event.s_Current = evt;
        GUI.ClearPassTooltip();
        GUI.ResetSettings();
        GUIClip.Begin(evt, evt.type);
        // A pass that ended early (an exception or ExitGUI) may have left scroll views open.
        GUI.ClearScrollViewStates();
        SelectIDList(idList, instanceID, false, evt.type == EventType.Layout, true);
        if (useGUILayout != 0)
            GUILayoutUtility.Begin(instanceID);
        GUI.changed = false;
        GUI.BeginTextFieldPass(instanceID, evt.type);
    }

    internal static void EndGUI(int layoutType, int endWindows, IDList idList)
    {
        try
        {
            s_ActiveIDList = idList;
            if (layoutType != 0 && Event.s_Current.type == EventType.Layout)
                GUILayoutUtility.End();
            if (endWindows != 0)
                GUI.EndWindows(GetInGameWindowsIDList());
            GUI.EndTextFieldPass(s_ScriptInstanceID, Event.s_Current.type);
            SelectIDList(idList, s_ScriptInstanceID, false, false, true);
            GUIClip.End(Event.s_Current.type);
        }
        finally
        {
            Event.s_Current = null;
            Internal_ExitGUI();
            s_InsideOnGUI = false;
            s_ActiveIDList = null;
        }
    }

    internal static bool EndGUIFromException(Exception exception)
    {
        if (exception == null)
            return false;
        if (exception.GetType() != typeof(ExitGUIException) &&
            (exception.InnerException == null || exception.InnerException.GetType() != typeof(ExitGUIException)))
            return false;
        GUIClip.EndThroughException();
        GUI.ClearScrollViewStates();
        Internal_ExitGUI();
        s_InsideOnGUI = false;
        s_ActiveIDList = null;
        return true;
    }
}
}
