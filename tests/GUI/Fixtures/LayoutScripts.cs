using System;
using QueltEngine;

namespace QueltGUITest
{
// A script whose OnGUI declares one of a few automatic layouts (chosen by name) and, outside the
// layout event, traces the rect each request received as "x,y,w,h" (whole pixels).
public class LayoutProbe : MonoBehaviour
{
    static string s_Case = "";
    public static void SetCase(string name) { s_Case = name; }
    static GUIStyle s_Margin4, s_Margin6, s_Plain;

    static GUIStyle Fixed(int margin)
    {
        GUIStyle style = new GUIStyle();
        style.stretchWidth = false;
        style.margin = new RectOffset(margin, margin, margin, margin);
        return style;
    }

    static void Record(Rect r)
    {
        if (Event.current.type == EventType.Layout)
        {
            if (r != new Rect(0, 0, 1, 1))
                Trace.Add("layout rect " + r);
            return;
        }
        Trace.Add(Mathf.Round(r.x) + "," + Mathf.Round(r.y) + "," + Mathf.Round(r.width) + "," + Mathf.Round(r.height));
    }

    void OnGUI()
    {
        if (s_Plain == null)
        {
            s_Margin4 = Fixed(4);
            s_Margin6 = Fixed(6);
            s_Plain = Fixed(0);
        }
        switch (s_Case)
        {
        case "margins":
            GUILayout.BeginHorizontal();
            Record(GUILayoutUtility.GetRect(50, 100, 20, 20, s_Margin4));
            Record(GUILayoutUtility.GetRect(50, 100, 20, 20, s_Margin6));
            GUILayout.EndHorizontal();
            break;
        case "row300":
        case "row300stretch":
        case "row150":
            GUILayout.BeginHorizontal(GUILayout.Width(s_Case == "row150" ? 150 : 300));
            if (s_Case == "row300stretch")
                Record(GUILayoutUtility.GetRect(50, 100, 20, 20, s_Plain, GUILayout.ExpandWidth(true)));
            else
                Record(GUILayoutUtility.GetRect(50, 100, 20, 20, s_Plain));
            Record(GUILayoutUtility.GetRect(50, 100, 20, 20, s_Plain));
            GUILayout.EndHorizontal();
            break;
        case "space":
            GUILayout.BeginVertical();
            Record(GUILayoutUtility.GetRect(10, 10, s_Plain));
            GUILayout.Space(20);
            Record(GUILayoutUtility.GetRect(10, 10, s_Plain));
            GUILayout.EndVertical();
            break;
        case "flexible":
            GUILayout.BeginHorizontal(GUILayout.Width(300));
            GUILayout.FlexibleSpace();
            Record(GUILayoutUtility.GetRect(50, 20, s_Plain));
            GUILayout.EndHorizontal();
            break;
        case "fixed":
            Record(GUILayoutUtility.GetRect(10, 10, new GUIStyle(), GUILayout.Width(100), GUILayout.Height(40)));
            Record(GUILayoutUtility.GetRect(10, 10, new GUIStyle(), GUILayout.MinWidth(80), GUILayout.MaxWidth(50)));
            break;
        case "area":
            GUILayout.BeginArea(new Rect(10, 20, 200, 100));
            Record(GUILayoutUtility.GetRect(10, 10, new GUIStyle()));
            Vector2 corner = GUIUtility.GUIToScreenPoint(Vector2.zero);
            if (Event.current.type != EventType.Layout)
                Trace.Add("corner " + corner.x + "," + corner.y);
            GUILayout.EndArea();
            break;
        case "overflow":
            Record(GUILayoutUtility.GetRect(10, 10, s_Plain));
            if (Event.current.type != EventType.Layout)
            {
                try
                {
                    GUILayoutUtility.GetRect(10, 10, s_Plain);
                }
                catch (ArgumentException e)
                {
                    Trace.Add(e.Message);
                }
            }
            break;
        }
    }
}
}
