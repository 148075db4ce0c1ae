using QueltEngine;

namespace QueltGUIPlayerTest
{
// A press-and-release control written against the public GUI API: it takes the hot control when a
// press lands inside its rectangle and counts a click when the release comes back inside. Every pass
// logs what it saw so the test can follow touches through the player's GUI pass.
public class TouchButton : MonoBehaviour
{
    Rect m_Button = new Rect(50f, 100f, 120f, 40f);
    int m_Clicks;

    static void Log(string text) { Debug.Log("gui: " + text); }

    void OnGUI()
    {
        Event e = Event.current;
        int id = GUIUtility.GetControlID(FocusType.Passive);
        switch (e.GetTypeForControl(id))
        {
        case EventType.Layout:
            Log("frame=" + Time.frameCount + " layout id=" + id);
            break;
        case EventType.MouseDown:
            Log("frame=" + Time.frameCount + " down id=" + id + " at " + (int)e.mousePosition.x + "," + (int)e.mousePosition.y);
            if (m_Button.Contains(e.mousePosition))
            {
                GUIUtility.hotControl = id;
                e.Use();
            }
            break;
        case EventType.MouseUp:
            Log("frame=" + Time.frameCount + " up id=" + id + " at " + (int)e.mousePosition.x + "," + (int)e.mousePosition.y);
            if (GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                e.Use();
                if (m_Button.Contains(e.mousePosition))
                {
                    ++m_Clicks;
                    Log("clicked clicks=" + m_Clicks);
                }
            }
            break;
        case EventType.Repaint:
            Log("frame=" + Time.frameCount + " repaint id=" + id + " hot=" + (GUIUtility.hotControl == id));
            break;
        }
    }

    // Runs after the frame's input events went through OnGUI.
    void Update()
    {
        Log("frame=" + Time.frameCount + " update mouseUsed=" + GUIUtility.mouseUsed);
        if (Time.frameCount == 14)
            Application.Quit();
    }
}
}
