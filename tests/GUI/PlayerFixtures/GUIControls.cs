using QueltEngine;

namespace QueltGUIPlayerTest
{
// A small menu drawn with the built-in skin: a box behind a button, a label and a toggle. It logs
// every click and every change of the toggle, and quits after a fixed number of frames.
public class GUIControls : MonoBehaviour
{
    public int quitFrame = 30;
    bool m_Toggle;
    int m_Clicks;

    static void Log(string text) { Debug.Log("gui: " + text); }

    bool m_SkinChecked;

    void OnGUI()
    {
        if (!m_SkinChecked)
            CheckSkin();
        GUI.Box(new Rect(20, 20, 280, 200), "Menu");
        if (GUI.Button(new Rect(40, 60, 160, 40), "Play"))
        {
            ++m_Clicks;
            Log("frame=" + Time.frameCount + " clicked clicks=" + m_Clicks);
        }
        GUI.Label(new Rect(40, 110, 240, 30), "Fuel 100");
        bool toggle = GUI.Toggle(new Rect(40, 150, 160, 24), m_Toggle, "Sound");
        if (toggle != m_Toggle)
            Log("frame=" + Time.frameCount + " toggle=" + toggle);
        m_Toggle = toggle;
    }

    // The built-in skin: its styles by name, a custom style that shadows a built-in name, the error style
    // for unknown names, and the text-field settings.
    void CheckSkin()
    {
        m_SkinChecked = true;
        GUISkin skin = GUI.skin;
        string found = (skin.FindStyle("button") == skin.button) + " " + (skin.GetStyle("Toggle") == skin.toggle);
        GUIStyle shadow = new GUIStyle();
        shadow.name = "button";
        skin.customStyles = new GUIStyle[] { null, shadow };
        string custom = (skin.FindStyle("button") == shadow) + " " + (skin.button != shadow);
        skin.customStyles = new GUIStyle[1];
        GUIStyle missing = skin.GetStyle("no such style");
        Log("skin " + skin.name + " " + found + " " + custom + " " + (missing == GUISkin.error) + " " +
            (missing.normal.textColor == Color.red) + " flash=" + skin.settings.cursorFlashSpeed + " " +
            (skin.button.normal.background != null ? skin.button.normal.background.width : -1));
    }

    void Update()
    {
        if (Time.frameCount == quitFrame)
            Application.Quit();
    }
}
}
