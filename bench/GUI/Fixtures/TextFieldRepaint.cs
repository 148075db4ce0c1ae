using QueltEngine;

namespace QueltGUIBench
{
// One text field of 200 characters (its keyboard opened by a press), and beside it on another object
// a bare label of the same text in the same style, the field's baseline.
public class TextFieldRepaint : MonoBehaviour
{
    public static readonly string s_Text = MakeText();
    static GUIStyle s_Style;
    string m_Text = s_Text;

    static string MakeText()
    {
        string words = "The lander drifts over the ridge and settles on the pad ";
        string text = "";
        while (text.Length < 200)
            text += words;
        return text.Substring(0, 200);
    }

    internal static GUIStyle Style()
    {
        if (s_Style == null)
            s_Style = new GUIStyle();
        return s_Style;
    }

    void OnGUI()
    {
        m_Text = GUI.TextField(new Rect(0, 0, 400, 30), m_Text, Style());
    }
}

public class LabelRepaint : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Label(new Rect(0, 0, 400, 30), TextFieldRepaint.s_Text, TextFieldRepaint.Style());
    }
}
}
