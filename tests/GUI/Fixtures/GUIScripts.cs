using System;
using System.Collections;
using System.Collections.Generic;
using QueltEngine;

namespace QueltGUITest
{
public static class Trace
{
    static List<string> s_Entries = new List<string>();
    public static void Add(string entry) { s_Entries.Add(entry); }
    public static string Take()
    {
        string joined = string.Join(",", s_Entries.ToArray());
        s_Entries.Clear();
        return joined;
    }
}

// What each probe (by game-object name) does in OnGUI.
public static class Config
{
    public const int UseMouseDown = 1, Throw = 2, Exit = 4, NoLayout = 8, DestroyOther = 16, TraceIDs = 32,
                     Focusable = 64, Disabled = 128, KeepEvent = 256;
    static Hashtable s_Depth = new Hashtable();
    static Hashtable s_Flags = new Hashtable();
    public static string s_Victim;

    public static void Set(string name, int depth, int flags)
    {
        s_Depth[name] = depth;
        s_Flags[name] = flags;
    }
    public static void SetVictim(string name) { s_Victim = name; }
    public static int Depth(string name) { object d = s_Depth[name]; return d == null ? 1 : (int)d; }
    public static bool Has(string name, int flag) { object f = s_Flags[name]; return f != null && ((int)f & flag) != 0; }

    // The events of the passes of probes with KeepEvent, as they took them.
    public static List<Event> s_Kept = new List<Event>();

    // Each kept event's type now, and whether any two passes shared one event object.
    public static string KeptEvents()
    {
        string text = "";
        for (int i = 0; i < s_Kept.Count; ++i)
        {
            text += (i > 0 ? "," : "") + (int)s_Kept[i].rawType;
            for (int j = 0; j < i; ++j)
                if (object.ReferenceEquals(s_Kept[i], s_Kept[j]))
                    text += " same as " + j;
        }
        s_Kept.Clear();
        return text;
    }

    public static int KeyboardControl() { return GUIUtility.keyboardControl; }
    public static int HotControl() { return GUIUtility.hotControl; }
}

public class GUIProbe : MonoBehaviour
{
    void Awake()
    {
        if (Config.Has(name, Config.NoLayout))
            useGUILayout = false;
    }

    void OnGUI()
    {
        Event e = Event.current;
        if (Config.Has(name, Config.KeepEvent))
            Config.s_Kept.Add(e);
        if (e.type == EventType.Layout)
            GUI.depth = Config.Depth(name);
        string entry = name + ":" + (int)e.rawType;
        if (Config.Has(name, Config.TraceIDs))
            entry += "=" + GUIUtility.GetControlID(FocusType.Passive) + "/" + GUIUtility.GetControlID(7, FocusType.Passive);
        if (Config.Has(name, Config.Focusable))
        {
            entry += "=";
            for (int i = 0; i < 3; ++i)
            {
                GUI.enabled = !(Config.Has(name, Config.Disabled) && i == 1);
                entry += (i > 0 ? "/" : "") + GUIUtility.GetControlID(FocusType.Keyboard);
            }
            GUI.enabled = true;
        }
        if (Config.Has(name, Config.Disabled) && !Config.Has(name, Config.Focusable))
        {
            GUI.enabled = false;
            entry += "~" + (int)e.type;
            GUI.enabled = true;
        }
        Trace.Add(entry);
        if (Config.Has(name, Config.DestroyOther) && Config.s_Victim != null)
        {
            GameObject victim = GameObject.Find(Config.s_Victim);
            if (victim != null)
                DestroyImmediate(victim);
        }
        if (Config.Has(name, Config.UseMouseDown) && e.rawType == EventType.MouseDown)
        {
            GUIUtility.hotControl = GUIUtility.GetControlID(FocusType.Passive);
            e.Use();
        }
        if (Config.Has(name, Config.Throw))
            throw new InvalidOperationException("probe " + name + " failed");
        if (Config.Has(name, Config.Exit))
            GUIUtility.ExitGUI();
    }
}

// A GUI script that never reads Event.current: its passes may share one event copy.
public class QuietProbe : MonoBehaviour
{
    void OnGUI()
    {
        GUIUtility.GetControlID(FocusType.Passive);
    }
}

// Managed checks that need no pass.
public static class EventChecks
{
    static string Describe(Event e)
    {
        return (int)e.rawType + " c" + (int)e.character + " k" + (int)e.keyCode + " m" + (int)e.modifiers;
    }

    public static string KeyboardEvents()
    {
        string[] keys = { "^a", "a", "#&x", "", "[5]", "up", "return", "%space", "f15", "pgdown", "nosuchkey" };
        List<string> parts = new List<string>();
        foreach (string k in keys)
            parts.Add(k + "=" + Describe(Event.KeyboardEvent(k)));
        return string.Join(";", parts.ToArray());
    }

    public static string Equality()
    {
        Event a = Event.KeyboardEvent("^q");
        Event b = Event.KeyboardEvent("^q");
        Event c = Event.KeyboardEvent("q");
        Event repaint = new Event();
        repaint.type = EventType.Repaint;
        Event repaint2 = new Event(repaint);
        return (a.Equals(b) ? "eq" : "ne") + " " + (a.GetHashCode() == b.GetHashCode() ? "hash" : "nohash") + " " +
               (a.Equals(c) ? "eq" : "ne") + " " + (repaint.Equals(repaint2) ? "eq" : "ne") + " " +
               (a.Equals("text") ? "eq" : "ne");
    }

    public static string Modifiers()
    {
        Event e = new Event();
        e.numeric = true;
        string first = e.numeric + "/" + e.shift;
        e.commandName = "Copy";
        Event copy = new Event(e);
        e.commandName = null;
        return first + " " + copy.commandName + "[" + e.commandName + "]";
    }

    public static string CopyBuffer()
    {
        string before = GUIUtility.systemCopyBuffer;
        GUIUtility.systemCopyBuffer = "grüße";
        return "[" + before + "]" + GUIUtility.systemCopyBuffer;
    }

    public static string ControlOutsidePass()
    {
        try
        {
            GUIUtility.CheckOnGUI();
            return "no exception";
        }
        catch (ArgumentException)
        {
            return "refused";
        }
    }
}
}
