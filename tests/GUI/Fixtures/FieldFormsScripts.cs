using System;
using System.Reflection;
using QueltEngine;

namespace QueltGUITest
{
// One field of each form in rows 30 pixels apart (0 to 5): TextField with a style, with a max length
// and a style, TextArea with a style, with a max length and a style, with a content, a max length and
// a style, and PasswordField with a style. Keyboard answers the native record of the keyboard that the
// focused field held at the end of the last pass (0 when none).
public class FieldFormsProbe : MonoBehaviour
{
    static readonly GUIStyle s_Style = new GUIStyle();
    string m_Password = "pw";

    static Rect Row(int i) { return new Rect(0, i * 30, 200, 25); }

    void OnGUI()
    {
        GUI.TextField(Row(0), "plain", s_Style);
        GUI.TextField(Row(1), "limited", 20, s_Style);
        GUI.TextArea(Row(2), "area", s_Style);
        GUI.TextArea(Row(3), "limited area", 20, s_Style);
        GUI.TextArea(Row(4), new GUIContent("content"), 20, s_Style);
        m_Password = GUI.PasswordField(Row(5), m_Password, '*', s_Style);
        TextEditor editor = GUIUtility.QueryStateObject(typeof(TextEditor), GUIUtility.keyboardControl) as TextEditor;
        s_Keyboard = editor != null ? editor.onScreenKeyboard : null;
    }

    static iPhoneKeyboard s_Keyboard;

    public static long Keyboard()
    {
        if (s_Keyboard == null)
            return 0;
        FieldInfo record = typeof(iPhoneKeyboard).GetField("m_NativeRecord", BindingFlags.NonPublic | BindingFlags.Instance);
        return ((IntPtr)record.GetValue(s_Keyboard)).ToInt64();
    }
}
}

namespace QueltGUITest
{
// GUIClip's clip-texture rectangle set from managed code (an engine-internal call, reached here by
// reflection).
public static class ClipRectChecks
{
    public static void Set(float x, float y, float width, float height)
    {
        MethodInfo set = typeof(GUIClip).GetMethod("SetGUIClipRect", BindingFlags.NonPublic | BindingFlags.Static);
        set.Invoke(null, new object[] { new Rect(x, y, width, height) });
    }
}
}

namespace QueltGUITest
{
// A text field at (0, 0, 200, 25) that can stop being drawn while its keyboard is open, and a window
// without frame at (300, 200), 100 x 50, that a press inside it drags. WindowX answers the window's x.
public class HeldFieldProbe : MonoBehaviour
{
    static readonly GUIStyle s_Style = new GUIStyle();
    static bool s_DrawField = true;
    static Rect s_Window = new Rect(300, 200, 100, 50);
    public static void DrawField(bool draw) { s_DrawField = draw; }
    public static float WindowX() { return s_Window.x; }

    static void Drag(int id) { GUI.DragWindow(); }

    void OnGUI()
    {
        if (s_DrawField)
            GUI.TextField(new Rect(0, 0, 200, 25), "held", s_Style);
        s_Window = GUI.Window(3, s_Window, Drag, "w", GUIStyle.none);
    }
}
}

namespace QueltGUITest
{
// One keyboard's text read as an open field reads it on each repaint: Read answers the text and
// whether it is the very string of the read before ("same") or a string made anew ("new").
public static class KeyboardTextChecks
{
    static iPhoneKeyboard s_Keyboard;
    static string s_Last;

    public static string Open(string text, bool secure)
    {
        s_Keyboard = iPhoneKeyboard.Open(text, iPhoneKeyboardType.Default, false, false, secure);
        s_Last = null;
        return Read();
    }

    public static string Read()
    {
        string text = s_Keyboard.text;
        bool same = (object)text == (object)s_Last;
        s_Last = text;
        return text + (same ? " same" : " new");
    }
}
}
