using QueltEngine;

namespace QueltGUIPlayerTest
{
// Three text fields typed into through the on-screen keyboard by recorded touches and keyboard
// records: A (no limit), B (at most 5 characters, given 6) and the password field P, drawn with a
// plain style beside two labels in that style, the mask and the clear text of what P's keyboard holds
// at the end. Every repaint logs the fields' texts, the hot and keyboard controls (by field name) and
// what the keyboard control's editor holds; each change a field reports is logged with its count.
// The first repaint also plays the text editor's case tables and checks the laid-out text fields'
// rectangles (declared in every pass below the fields, checked at the second repaint).
public class TextFieldProbe : MonoBehaviour
{
    public int quitFrame = 28;

    static readonly Rect kA = new Rect(20, 20, 200, 30);
    static readonly Rect kB = new Rect(20, 60, 200, 30);
    static readonly Rect kP = new Rect(20, 100, 200, 30);

    string m_A = "hello", m_B = "abcdef", m_P = "pw";
    int m_AChanges, m_BChanges, m_PChanges;
    GUIStyle m_Plain;
    bool m_CasesPlayed, m_FirstLayoutLogged;
    int m_Repaints;

    static void Log(string text) { Debug.Log("gui: " + text); }

    // A field's name from the rectangle its editor holds.
    static string FieldName(int id)
    {
        if (id == 0)
            return "none";
        TextEditor editor = GUIUtility.QueryStateObject(typeof(TextEditor), id) as TextEditor;
        if (editor == null)
            return "other";
        if (editor.position == kA)
            return "A";
        if (editor.position == kB)
            return "B";
        if (editor.position == kP)
            return "P";
        return "other";
    }

    void OnGUI()
    {
        if (m_Plain == null)
        {
            m_Plain = new GUIStyle();
            GUIStyleState[] states = { m_Plain.normal, m_Plain.hover, m_Plain.active, m_Plain.focused,
                                       m_Plain.onNormal, m_Plain.onHover, m_Plain.onActive, m_Plain.onFocused };
            foreach (GUIStyleState state in states)
                state.textColor = Color.white;
        }
        Event e = Event.current;
        EventType type = e.type;
        int frame = Time.frameCount;
        if (type == EventType.Repaint && !m_CasesPlayed)
        {
            m_CasesPlayed = true;
            TextEditorCases.Run();
        }
        // Checked at the second repaint: the window's function runs after the pass's other controls.
        if (type == EventType.Repaint)
            ++m_Repaints;
        TextFieldLayoutCases.Declare(type == EventType.Repaint && m_Repaints == 2);

        GUI.changed = false;
        m_A = GUI.TextField(kA, m_A);
        if (GUI.changed)
            Log("frame=" + frame + " A changed to " + m_A + " count=" + ++m_AChanges);
        GUI.changed = false;
        m_B = GUI.TextField(kB, m_B, 5);
        if (GUI.changed)
            Log("frame=" + frame + " B changed to " + m_B + " count=" + ++m_BChanges);
        GUI.changed = false;
        m_P = GUI.PasswordField(kP, m_P, '*', m_Plain);
        if (GUI.changed)
            Log("frame=" + frame + " P changed to " + m_P + " count=" + ++m_PChanges);
        GUI.Label(new Rect(20, 140, 200, 30), "********", m_Plain);
        GUI.Label(new Rect(20, 180, 200, 30), "hunter2x", m_Plain);

        if (type == EventType.Layout && !m_FirstLayoutLogged)
        {
            m_FirstLayoutLogged = true;
            Log("frame=" + frame + " layout B=" + m_B);
        }
        if (type == EventType.MouseDown)
            Log("frame=" + frame + " press used=" + (e.type == EventType.Used));
        if (type == EventType.Repaint)
        {
            TextEditor editor =
                GUIUtility.QueryStateObject(typeof(TextEditor), GUIUtility.keyboardControl) as TextEditor;
            string held = editor == null ? "none"
                                         : editor.content.text + " backup=" + editor.backupText + " password=" +
                                               editor.passwordField + " open=" + (editor.onScreenKeyboard != null);
            Log("frame=" + frame + " A=" + m_A + " B=" + m_B + " P=" + m_P + " hot=" + FieldName(GUIUtility.hotControl) +
                " keyboard=" + FieldName(GUIUtility.keyboardControl) + " editor=" + held);
        }
    }

    void Update()
    {
        if (Time.frameCount == quitFrame)
            Application.Quit();
    }
}
}
