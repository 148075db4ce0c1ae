using QueltEngine;

namespace QueltGUIBench
{
// 200 automatically laid-out buttons in one column, with a style of their own (no skin, no text to
// measure: the style's fixed size is each button's size).
public class ButtonColumn : MonoBehaviour
{
    static GUIStyle s_Style;
    public static int s_Clicks;

    void OnGUI()
    {
        if (s_Style == null)
        {
            s_Style = new GUIStyle();
            s_Style.fixedWidth = 100;
            s_Style.fixedHeight = 20;
        }
        GUILayout.BeginVertical();
        for (int i = 0; i < 200; i++)
        {
            if (GUILayout.Button(GUIContent.none, s_Style))
                s_Clicks++;
        }
        GUILayout.EndVertical();
    }
}
}
