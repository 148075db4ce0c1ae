namespace QueltEngine
{
// The script-facing GUI state of the pass: whether controls are enabled, whether one changed, the GUI
// matrix and the depth. In-game windows are not built: the window entry points answer as if no window
// exists, and no scroll view surrounds any control.
public partial class GUI
{
    // The window ID recorded for controls outside any in-game window.
    internal const int kNoWindow = -1;

    static bool s_Enabled = true;
    static bool s_Changed;

    // While false, input events read as ignore for every control.
    public static bool enabled { get { return s_Enabled; } set { s_Enabled = value; } }
    public static bool changed { get { return s_Changed; } set { s_Changed = value; } }

    // Refused (with an error) when not invertible.
    public static Matrix4x4 matrix
    {
        get { return GUIClip.GetMatrix(); }
        set { GUIClip.SetMatrix(Event.current, Event.current.type, value); }
    }

    public static void FocusWindow(int windowID)
    {
    }

    internal static void BeginWindows(Event evt, int skinMode, IDList idList, int windowOwnerID)
    {
    }

    internal static void EndWindows(IDList idList)
    {
    }

    internal static object GetTopScrollView()
    {
        return null;
    }
}
}
