using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The control-ID list of one GUI state. m_GUIState is the native state; the engine sets it to zero when
// the owning script's instance is released, and every call into it then throws. Beside the IDs it
// keeps the keyboard-focusable controls of the current key-down pass; state objects and named controls
// are shared by all lists.
[StructLayout(LayoutKind.Sequential)]
public partial class IDList
{
    internal IntPtr m_GUIState;
    internal ArrayList m_FocusableIDs;

    static Hashtable s_StateObjects;
    static Hashtable s_NamedControls;
    internal static string s_NextFocusName;

    internal sealed class NamedControl
    {
        public int windowID;
        public int id;
        public int instanceID;

        public NamedControl(int windowID, int id, int instanceID)
        {
            this.windowID = windowID;
            this.id = id;
            this.instanceID = instanceID;
        }

        public void MoveKeyboardFocusToThisControl()
        {
            GUIUtility.keyboardControl = id;
            GUI.FocusWindow(windowID);
            GUIUtility.SetKeyboardScriptInstanceID(instanceID);
        }
    }

    static IDList()
    {
        s_StateObjects = new Hashtable();
        s_NamedControls = new Hashtable();
        s_NextFocusName = null;
    }

    internal IDList(IntPtr guiState)
    {
        m_GUIState = guiState;
        m_FocusableIDs = new ArrayList();
    }

    internal static Hashtable namedControls { get { return s_NamedControls; } }

    public int GetNext(int hint, FocusType focus)
    {
        return GetNext(hint, focus, GUIUtility.s_UnsetRect);
    }

    public int GetNext(int hint, FocusType focus, Rect rect)
    {
        Event current = Event.s_Current;
        if (current != null && current.type == EventType.Used)
            return -1;
        int id = CalculateNextFromHintList(hint);
        if (s_NextFocusName != null)
        {
            s_NamedControls[s_NextFocusName] = new NamedControl(GUI.kNoWindow, id, GUIUtility.s_ScriptInstanceID);
            s_NextFocusName = null;
        }
        if (current == null || current.type == EventType.Layout)
            return id;
        if (current.rawType != EventType.KeyDown || !GUI.enabled)
            return id;
        if (GUIUtility.DecodeKeyboardControl(focus))
        {
            m_FocusableIDs.Add(id);
            GUIUtility.AdvanceTabSearch(id);
        }
        if (rect != GUIUtility.s_UnsetRect)
        {
            if (id == GUIUtility.s_KeyboardControl)
                GUIUtility.s_TopScrollView = GUI.GetTopScrollView();
            GUIUtility.s_ControlRects[id] = rect;
        }
        return id;
    }

    public void Reset(bool clearFocusable)
    {
        ResetIdx();
        if (m_FocusableIDs == null)
        {
            Debug.LogError("The focusable control list of this GUI state is missing");
            m_FocusableIDs = new ArrayList();
        }
        if (clearFocusable)
            m_FocusableIDs.Clear();
    }

    public object GetStateObject(Type t, int controlID)
    {
        object o = s_StateObjects[controlID];
        if (o != null && o.GetType() == t)
            return o;
        o = Activator.CreateInstance(t);
        s_StateObjects[controlID] = o;
        return o;
    }

    public object QueryStateObject(Type t, int controlID)
    {
        object o = s_StateObjects[controlID];
        return t.IsInstanceOfType(o) ? o : null;
    }

    public void SkipToControlID(int id)
    {
        Internal_SkipToControlID(id);
    }
}
}
