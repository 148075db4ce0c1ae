using QueltEngine;

namespace QueltGUIPlayerTest
{
// GUILayout's text fields in a column, a row, a scroll view and a window inside an area at the bottom
// of the view. With `check` each rectangle is compared with its measured content:
// a failure logs its line, the end how many passed.
public static class TextFieldLayoutCases
{
    static int s_Passed, s_Failed;
    static bool s_Check;
    static Rect s_WindowField;
    static GUIStyle s_Big;

    static void Log(string text) { Debug.Log("layout: " + text); }

    static void Expect(string name, bool ok, Rect r)
    {
        if (ok)
            ++s_Passed;
        else
        {
            ++s_Failed;
            Log("FAIL " + name + " " + r);
        }
    }

    static float Height(GUIStyle style, string text)
    {
        return style.CalcSize(new GUIContent(text)).y;
    }

    public static void Declare(bool check)
    {
        s_Check = check;
        if (s_Big == null)
        {
            s_Big = new GUIStyle(GUI.skin.textField);
            s_Big.fixedHeight = 90;
        }
        GUIStyle field = GUI.skin.textField;
        GUILayout.BeginArea(new Rect(0, 240, 320, 240));
        GUILayout.BeginVertical();
        GUILayout.TextField("ab");
        Rect column = GUILayoutUtility.GetLastRect();
        GUILayout.TextArea("one\ntwo");
        Rect area = GUILayoutUtility.GetLastRect();
        GUILayout.PasswordField("abc", '*', s_Big);
        Rect password = GUILayoutUtility.GetLastRect();
        string cut = GUILayout.TextField("abcdef", 3);
        Rect limited = GUILayoutUtility.GetLastRect();
        GUILayout.BeginHorizontal();
        GUILayout.TextField("x");
        Rect left = GUILayoutUtility.GetLastRect();
        GUILayout.TextField("y", GUILayout.Width(50));
        Rect right = GUILayoutUtility.GetLastRect();
        GUILayout.EndHorizontal();
        GUILayout.BeginScrollView(Vector2.zero, GUILayout.Height(50));
        GUILayout.TextField("in view");
        Rect inView = GUILayoutUtility.GetLastRect();
        GUILayout.EndScrollView();
        GUILayout.EndVertical();
        GUILayout.EndArea();
        GUILayout.Window(7, new Rect(230, 10, 85, 80), Window, "W");
        if (!check)
            return;
        Expect("column", column.height == Height(field, "ab") && column.x == field.margin.left &&
                             column.width == 320 - field.margin.horizontal, column);
        GUIStyle areaStyle = GUI.skin.textArea;
        float areaHeight = areaStyle.wordWrap ? areaStyle.CalcHeight(new GUIContent("one\ntwo"), area.width)
                                              : Height(areaStyle, "one\ntwo");
        Expect("area", area.height == areaHeight && area.y > column.yMax, area);
        Expect("password measured with the skin's field", password.height == Height(field, "***"), password);
        Expect("max length", cut == "abc" && limited.height == Height(field, "abcdef"), limited);
        Expect("row", left.y == right.y && right.width == 50 && right.x >= left.xMax && left.height == Height(field, "x"),
               left);
        Expect("scroll view", inView.height == Height(field, "in view") && inView.width > 0, inView);
        Expect("window", s_WindowField.height == Height(field, "in window") && s_WindowField.width > 0, s_WindowField);
        Log("passed=" + s_Passed + " failed=" + s_Failed);
    }

    static void Window(int id)
    {
        GUILayout.TextField("in window");
        if (Event.current.type == EventType.Repaint)
            s_WindowField = GUILayoutUtility.GetLastRect();
    }
}
}
