using QueltEngine;

namespace QueltGUIBench
{
// 100 mixed controls in one column, 25 each of toggles, sliders, text fields and three-button
// toolbars: MixedLayoutColumn through GUILayout, MixedFixedColumn the same controls with the same
// styles at fixed rectangles through GUI (without automatic layout).
public static class MixedControls
{
    public const int kRows = 25;
    public static readonly string[] s_Options = { "One", "Two", "Three" };
    static GUISkin s_Skin;
    static Font s_Font;

    // The bench's font (the GUI tests' small font), which the skin keeps as the default font.
    public static void SetFont(Font font) { s_Font = font; }
    public static GUIStyle s_Toggle, s_Slider, s_Thumb, s_Field, s_Button;

    static GUIStyle Style(float width, bool stretch)
    {
        GUIStyle style = new GUIStyle();
        style.fixedHeight = 20;
        style.fixedWidth = width;
        style.stretchWidth = stretch;
        style.margin = new RectOffset(2, 2, 1, 1);
        return style;
    }

    // The toolbar asks the current skin for its element styles: a skin of the bench's own, with none.
    public static void Begin()
    {
        if (s_Skin == null)
        {
            s_Skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            s_Skin.font = s_Font;
            s_Toggle = Style(0, false);
            s_Slider = Style(0, true);
            s_Thumb = Style(10, false);
            s_Field = Style(0, true);
            s_Button = Style(0, true);
        }
        GUI.skin = s_Skin;
    }
}

public class MixedLayoutColumn : MonoBehaviour
{
    bool[] m_On = new bool[MixedControls.kRows];
    float[] m_Value = new float[MixedControls.kRows];
    string[] m_Text = new string[MixedControls.kRows];
    int[] m_Selected = new int[MixedControls.kRows];

    void Awake()
    {
        for (int i = 0; i < MixedControls.kRows; i++)
            m_Text[i] = "field " + i;
    }

    void OnGUI()
    {
        MixedControls.Begin();
        GUILayout.BeginVertical();
        for (int i = 0; i < MixedControls.kRows; i++)
        {
            m_On[i] = GUILayout.Toggle(m_On[i], "Toggle", MixedControls.s_Toggle);
            m_Value[i] = GUILayout.HorizontalSlider(m_Value[i], 0, 10, MixedControls.s_Slider, MixedControls.s_Thumb);
            m_Text[i] = GUILayout.TextField(m_Text[i], MixedControls.s_Field);
            m_Selected[i] = GUILayout.Toolbar(m_Selected[i], MixedControls.s_Options, MixedControls.s_Button);
        }
        GUILayout.EndVertical();
    }
}

public class MixedFixedColumn : MonoBehaviour
{
    bool[] m_On = new bool[MixedControls.kRows];
    float[] m_Value = new float[MixedControls.kRows];
    string[] m_Text = new string[MixedControls.kRows];
    int[] m_Selected = new int[MixedControls.kRows];

    void Awake()
    {
        useGUILayout = false;
        for (int i = 0; i < MixedControls.kRows; i++)
            m_Text[i] = "field " + i;
    }

    void OnGUI()
    {
        MixedControls.Begin();
        float y = 0;
        for (int i = 0; i < MixedControls.kRows; i++)
        {
            m_On[i] = GUI.Toggle(new Rect(2, y + 1, 60, 20), m_On[i], "Toggle", MixedControls.s_Toggle);
            y += 22;
            m_Value[i] = GUI.HorizontalSlider(new Rect(2, y + 1, 476, 20), m_Value[i], 0, 10, MixedControls.s_Slider,
                                              MixedControls.s_Thumb);
            y += 22;
            m_Text[i] = GUI.TextField(new Rect(2, y + 1, 476, 20), m_Text[i], MixedControls.s_Field);
            y += 22;
            m_Selected[i] = GUI.Toolbar(new Rect(2, y + 1, 476, 20), m_Selected[i], MixedControls.s_Options,
                                        MixedControls.s_Button);
            y += 22;
        }
    }
}
}
