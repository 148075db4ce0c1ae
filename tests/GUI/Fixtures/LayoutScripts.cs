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

    // A skin of the probe's own with a toolbar style "ltb" (margins 2 left, 9 right, 30 x 20) and its
    // first, middle and last variants, each with other margins and widths; made current for the pass.
    static GUISkin s_ToolbarSkin;

    static GUIStyle ToolbarStyle()
    {
        if (s_ToolbarSkin == null)
        {
            s_ToolbarSkin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            s_ToolbarSkin.customStyles = new GUIStyle[] {
                ToolbarPart("ltb", 2, 9, 30), ToolbarPart("ltbleft", 3, 5, 30), ToolbarPart("ltbmid", 2, 7, 40),
                ToolbarPart("ltbright", 4, 1, 25) };
        }
        GUI.skin = s_ToolbarSkin;
        return s_ToolbarSkin.FindStyle("ltb");
    }

    static GUIStyle ToolbarPart(string name, int left, int right, float width)
    {
        GUIStyle style = new GUIStyle();
        style.name = name;
        style.stretchWidth = false;
        style.fixedWidth = width;
        style.fixedHeight = 20;
        style.margin = new RectOffset(left, right, 0, 0);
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
        case "toolbar1":
        case "toolbar2":
        case "toolbar4":
        {
            int count = s_Case == "toolbar1" ? 1 : s_Case == "toolbar2" ? 2 : 4;
            string[] texts = new string[count];
            for (int i = 0; i < count; i++)
                texts[i] = "t" + i;
            GUILayout.Toolbar(0, texts, ToolbarStyle());
            Record(GUILayoutUtility.GetLastRect());
            break;
        }
        // The toolbar of "toolbar2" again, after the styles it found were replaced: its skin's custom
        // styles set anew with a wider first style, or its base style renamed, so that none of its
        // variants is found and the base style is all three.
        case "toolbar2rebuilt":
        case "toolbar2renamed":
        {
            GUIStyle style = ToolbarStyle();
            GUIStyle[] kept = s_ToolbarSkin.customStyles;
            string keptName = style.name;
            if (s_Case == "toolbar2rebuilt")
                s_ToolbarSkin.customStyles = new GUIStyle[] { style, ToolbarPart("ltbleft", 3, 5, 50), kept[2], kept[3] };
            else
                style.name = "renamed";
            GUILayout.Toolbar(0, new string[] { "t0", "t1" }, style);
            Record(GUILayoutUtility.GetLastRect());
            style.name = keptName;
            if (s_Case == "toolbar2rebuilt")
                s_ToolbarSkin.customStyles = kept;
            break;
        }
        case "grid":
        {
            // Three fixed 30 x 20 buttons in 2 columns, then in -2 (as many as none).
            GUIStyle button = ToolbarPart("cell", 0, 0, 30);
            string[] cells = new string[] { "a", "b", "c" };
            GUILayout.BeginVertical();
            GUILayout.SelectionGrid(0, cells, 2, button);
            Record(GUILayoutUtility.GetLastRect());
            GUILayout.SelectionGrid(0, cells, -2, button);
            Record(GUILayoutUtility.GetLastRect());
            GUILayout.EndVertical();
            break;
        }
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
