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

    // With UseStyledScrollbar: a skin of the probe's own holding a scrollbar style "bar", its thumb
    // "barthumb" 20 wide and its left button "barleftbutton" 20 wide but no right button; a horizontal
    // scrollbar at (0, 250, 200, 20) drawn with "bar" (value 50 of 0 to 100, size 10) traces its value.
    static bool s_StyledScrollbar;
    static float s_BarValue;
    static GUISkin s_BarSkin;
    public static void UseStyledScrollbar(bool use)
    {
        s_StyledScrollbar = use;
        s_BarValue = 50;
    }

    static GUIStyle Part(string name, float width)
    {
        GUIStyle style = new GUIStyle();
        style.name = name;
        style.fixedWidth = width;
        return style;
    }

    static void StyledScrollbar()
    {
        if (s_BarSkin == null)
        {
            s_BarSkin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            s_BarSkin.customStyles = new GUIStyle[] { Part("bar", 0), Part("barthumb", 20), Part("barleftbutton", 20) };
        }
        GUI.skin = s_BarSkin;
        EventType type = Event.current.type;
        s_BarValue = GUI.HorizontalScrollbar(new Rect(0, 250, 200, 20), s_BarValue, 10, 0, 100, s_BarSkin.FindStyle("bar"));
        if (type != EventType.Layout)
            Trace.Add("bar=" + Mathf.Round(s_BarValue));
    }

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
        if (s_StyledScrollbar)
            StyledScrollbar();
    }
}
}
