using QueltEngine;

namespace QueltGUITest
{
// Declares two overlapping in-game windows without frames, "front" (ID 1) at (10, 10) and "back"
// (ID 2) at (50, 50), both 100 x 100; each window function traces the events it receives. The back
// window can be left out.
public class WindowProbe : MonoBehaviour
{
    static bool s_DeclareBack = true;
    public static void DeclareBack(bool declare) { s_DeclareBack = declare; }

    static void Front(int id) { Trace.Add("front:" + Event.current.type); }
    static void Back(int id) { Trace.Add("back:" + Event.current.type); }

    void OnGUI()
    {
        GUI.Window(1, new Rect(10, 10, 100, 100), Front, "front", GUIStyle.none);
        if (s_DeclareBack)
            GUI.Window(2, new Rect(50, 50, 100, 100), Back, "back", GUIStyle.none);
    }
}
}
