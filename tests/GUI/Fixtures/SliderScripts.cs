using System;
using System.Reflection;
using QueltEngine;

namespace QueltGUITest
{
// A slider 100 pixels long from 0 to 100 with a thumb 10 pixels wide (so 0.9 pixels per unit), and a
// scroll view without scrollbars; traces the slider's value after each event, and whether a scroll
// view is still open when a pass begins.
public class SliderProbe : MonoBehaviour
{
    static float s_Value;
    static bool s_ExitInsideScrollView;
    static GUIStyle s_Track, s_Thumb;

    public static void Reset(float value) { s_Value = value; }
    public static void ExitInsideScrollView(bool exit) { s_ExitInsideScrollView = exit; }

    static bool ScrollViewOpen()
    {
        MethodInfo top = typeof(GUI).GetMethod("GetTopScrollView", BindingFlags.NonPublic | BindingFlags.Static);
        return top.Invoke(null, null) != null;
    }

    void OnGUI()
    {
        if (s_Track == null)
        {
            s_Track = new GUIStyle();
            s_Thumb = new GUIStyle();
            s_Thumb.fixedWidth = 10;
        }
        Event e = Event.current;
        EventType type = e.type;
        if (e.type != EventType.Layout)
            Trace.Add("open=" + ScrollViewOpen());
        s_Value = GUI.HorizontalSlider(new Rect(0, 0, 100, 20), s_Value, 0, 100, s_Track, s_Thumb);
        if (e.type != EventType.Layout)
            Trace.Add(type + "=" + Mathf.Round(s_Value));

        GUIStyle bar = new GUIStyle();
        bar.fixedWidth = 10;
        bar.fixedHeight = 10;
        Vector2 scrolled = GUI.BeginScrollView(new Rect(0, 100, 200, 100), new Vector2(5, 5), new Rect(0, 0, 100, 50),
                                               false, false, bar, bar, null);
        if (e.type != EventType.Layout)
            Trace.Add("scrolled=" + scrolled.x + "," + scrolled.y);
        if (s_ExitInsideScrollView && e.type != EventType.Layout)
            GUIUtility.ExitGUI();
        GUI.EndScrollView();
    }
}
}
