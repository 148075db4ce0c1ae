using QueltEngine;

namespace QueltGUIPlayerTest
{
// A small menu drawn with the built-in skin: a box behind a button, a label, a toggle, a toolbar and a
// picture. It logs every click and every change of the toggle, and quits after a fixed number of
// frames. At frame 20 it destroys the meshes the engine made for itself (hidden and never saved, flags
// 13: the texts' glyphs), which the texts must make again to be drawn as before.
public class GUIControls : MonoBehaviour
{
    public int quitFrame = 30;
    bool m_Toggle;
    int m_Level = 1;
    int m_Clicks;

    static void Log(string text) { Debug.Log("gui: " + text); }

    bool m_SkinChecked;

    void OnGUI()
    {
        GUI.Box(new Rect(20, 20, 280, 200), "Menu");
        if (GUI.Button(new Rect(40, 60, 160, 40), "Play"))
        {
            ++m_Clicks;
            Log("frame=" + Time.frameCount + " clicked clicks=" + m_Clicks);
        }
        GUI.Label(new Rect(40, 110, 240, 30), "Fuel 100");
        bool toggle = GUI.Toggle(new Rect(40, 150, 160, 24), m_Toggle, "Sound");
        // A toolbar whose middle element is selected: drawn last, in the on look.
        m_Level = GUI.Toolbar(new Rect(40, 184, 240, 26), m_Level, new string[] { "Easy", "Normal", "Hard" });
        // A square picture fitted into a wide rectangle: drawn 30 x 30 in its middle (x 235 .. 265).
        GUI.DrawTexture(new Rect(220, 60, 60, 30), GUI.skin.button.normal.background, ScaleMode.ScaleToFit);
        // Late, after the last frame's controls are drawn: until then nothing looked a style up by name.
        if (!m_SkinChecked && Time.frameCount >= quitFrame - 2)
            CheckSkin();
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
        if (Time.frameCount == 20)
        {
            int destroyed = 0;
            foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(Mesh)))
                if ((int)found.hideFlags == 13)
                {
                    DestroyImmediate(found);
                    ++destroyed;
                }
            // The seven texts' glyphs at least.
            Log("hidden meshes destroyed " + (destroyed >= 7));
        }
        if (Time.frameCount == quitFrame)
            Application.Quit();
    }
}
}
