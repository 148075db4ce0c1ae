using QueltEngine;

namespace QueltGUITest
{
// Three keyboard-focusable controls 100 pixels apart inside a scroll view 50 pixels high (no
// scrollbar styles, so only the layout pass returns the view's scroll position). A press focuses the
// first; a key down with 'n' or 'p' moves the focus on or back with MoveNextAndScroll from inside the
// view. Each layout pass traces the scroll position it got and the focused control (1 to 3, 0 none);
// the first also traces the content-hinted IDs and the page-scrollbar setting.
public class FocusScrollProbe : MonoBehaviour
{
    Vector2 m_Scroll;
    int m_ContentID, m_HashID;
    bool m_TracedSettings;

    void OnGUI()
    {
        Event e = Event.current;
        EventType type = e.type;
        char key = e.character;
        Vector2 scrolled = GUI.BeginScrollView(new Rect(0, 0, 100, 50), m_Scroll, new Rect(0, 0, 100, 300), false,
                                               false, GUIStyle.none, GUIStyle.none, GUIStyle.none);
        if (type == EventType.Layout)
            m_Scroll = scrolled;
        int[] ids = new int[3];
        for (int i = 0; i < 3; ++i)
            ids[i] = GUIUtility.GetControlID(FocusType.Keyboard, new Rect(0, i * 100, 100, 20));
        if (type == EventType.MouseDown)
        {
            GUIUtility.keyboardControl = ids[0];
            e.Use();
        }
        if (type == EventType.KeyDown && (key == 'n' || key == 'p'))
        {
            GUIUtility.MoveNextAndScroll(key == 'n');
            e.Use();
        }
        GUI.EndScrollView();

        // The same place in the hint sequence, hinted by a content in the first layout pass and by its
        // hash in the second: the same ID when the content's hash is the hint.
        bool byHash = m_ContentID != 0 && m_HashID == 0;
        int hinted = byHash ? GUIUtility.GetControlID("hinted".GetHashCode() * 37, FocusType.Passive)
                            : GUIUtility.GetControlID(new GUIContent("hinted"), FocusType.Passive);
        if (type == EventType.Layout)
        {
            if (m_ContentID == 0)
                m_ContentID = hinted;
            else if (byHash)
                m_HashID = hinted;
        }

        if (type != EventType.Layout)
            return;
        int focused = 0;
        for (int i = 0; i < 3; ++i)
            if (GUIUtility.keyboardControl == ids[i])
                focused = i + 1;
        Trace.Add("scroll=" + m_Scroll.y + " focus=" + focused);
        if (!m_TracedSettings && m_HashID != 0)
        {
            m_TracedSettings = true;
            Trace.Add("hinted " + (m_ContentID == m_HashID) + " pages=" + GUI.usePageScrollbars);
        }
    }
}
}
