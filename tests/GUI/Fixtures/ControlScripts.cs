using System;
using System.Reflection;
using QueltEngine;

namespace QueltGUITest
{
// Which control the ControlProbe declares, and what it saw.
public static class Controls
{
    public static string s_Kind = "button";
    public static bool s_Toggle;
    public static int s_Selected = -1;
    public static int s_XCount = 2;
    public static void Use(string kind, int xCount) { s_Kind = kind; s_XCount = xCount; s_Toggle = false; s_Selected = -1; }
}

// Declares one control with a plain style in every pass and traces its reaction to input events
// (the layout and repaint passes are not traced).
public class ControlProbe : MonoBehaviour
{
    static readonly Rect kRect = new Rect(0, 0, 100, 60);

    void OnGUI()
    {
        Event e = Event.current;
        EventType type = e.rawType;
        GUIStyle style = GUIStyle.none;
        string entry = null;
        switch (Controls.s_Kind)
        {
        case "button":
        {
            bool clicked = GUI.Button(kRect, new GUIContent("b"), style);
            entry = "button " + clicked;
            break;
        }
        case "repeat":
        {
            bool held = GUI.RepeatButton(kRect, new GUIContent("r"), style);
            if (type == EventType.Repaint)
                Trace.Add("repaint " + held);
            entry = "repeat " + held;
            break;
        }
        case "toggle":
            Controls.s_Toggle = GUI.Toggle(kRect, Controls.s_Toggle, new GUIContent("t"), style);
            entry = "toggle " + Controls.s_Toggle;
            break;
        case "grid":
        {
            GUIContent[] cells = { new GUIContent("a"), new GUIContent("b"), new GUIContent("c"), new GUIContent("d"),
                                   new GUIContent("e") };
            Controls.s_Selected = GUI.SelectionGrid(kRect, Controls.s_Selected, cells, Controls.s_XCount, style);
            entry = "grid " + Controls.s_Selected;
            break;
        }
        case "emptygrid":
        {
            int before = GUIUtility.GetControlID(FocusType.Passive);
            int selected = GUI.SelectionGrid(kRect, 3, new GUIContent[0], 2, style);
            int after = GUIUtility.GetControlID(FocusType.Passive);
            entry = "emptygrid " + selected + " " + (after - before);
            break;
        }
        }
        if (type == EventType.Layout || type == EventType.Repaint)
            return;
        Trace.Add(entry + " used=" + (e.type == EventType.Used) + " changed=" + GUI.changed);
    }
}

// Managed style objects without a GUI pass.
public static class StyleChecks
{
    public static string Offsets()
    {
        RectOffset o = new RectOffset(1, 2, 3, 4);
        Rect grown = o.Add(new Rect(10, 10, 20, 20));
        Rect shrunk = o.Remove(new Rect(10, 10, 20, 20));
        GUIStyle style = new GUIStyle();
        style.padding = o;
        o.left = 50;
        GUIStyle copy = new GUIStyle(style);
        copy.padding.right = 9;
        return o.horizontal + "/" + o.vertical + " " + grown + " " + shrunk + " " + style.padding.left + " " +
               style.padding.right + " " + copy.padding.left + "/" + copy.padding.right;
    }

    public static string Defaults()
    {
        GUIStyle style = new GUIStyle();
        style.padding = new RectOffset(2, 2, 2, 2);
        Vector2 screen = style.CalcScreenSize(new Vector2(10.2f, 5.5f));
        style.fixedWidth = 40;
        Vector2 fixedScreen = style.CalcScreenSize(new Vector2(10.2f, 5.5f));
        return style.clipping + " " + style.stretchWidth + " " + style.stretchHeight + " " + screen.x + "x" + screen.y +
               " " + fixedScreen.x + "x" + fixedScreen.y;
    }

    // The temporary contents and the hash are internal: reached by reflection.
    public static string Contents()
    {
        MethodInfo temp = typeof(GUIContent).GetMethod("Temp", BindingFlags.Static | BindingFlags.NonPublic, null,
                                                       new Type[] { typeof(string) }, null);
        PropertyInfo hash = typeof(GUIContent).GetProperty("hash", BindingFlags.Instance | BindingFlags.NonPublic);
        GUIContent first = (GUIContent)temp.Invoke(null, new object[] { "one" });
        GUIContent second = (GUIContent)temp.Invoke(null, new object[] { "two" });
        return (ReferenceEquals(first, second) ? "same" : "different") + " " + first.text + " " +
               hash.GetValue(new GUIContent((string)null), null) + " " + hash.GetValue(new GUIContent(""), null) + " " +
               ((int)hash.GetValue(new GUIContent("x"), null) == "x".GetHashCode() * 37);
    }

    // Releasing the native record twice (the finalizer after an explicit release) does nothing more.
    public static string ReleaseTwice()
    {
        GUIStyle style = new GUIStyle();
        MethodInfo cleanup = typeof(GUIStyle).GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic);
        cleanup.Invoke(style, null);
        cleanup.Invoke(style, null);
        // The next style made on the main thread deletes the released record.
        new GUIStyle().fixedWidth = 3;
        FieldInfo native = typeof(GUIStyle).GetField("m_NativeStyle", BindingFlags.Instance | BindingFlags.NonPublic);
        return (IntPtr)native.GetValue(style) == IntPtr.Zero ? "released" : "kept";
    }
}
}
