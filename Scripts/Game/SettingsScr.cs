using QueltEngine;

// The settings screen: sound on or off, tilt sensitivity 1 to 3, and the reset of every saved value.
// Each press is stored at once.
public class SettingsScr : BaseScreen
{
    public const int PageSettings = 0;
    public const int PageResetQuestion = 1;
    public const int PageResetDone = 2;

    public Texture2D[] optionPictures;
    public int popup;

    // The stored sensitivity; an unset one is stored as 2, but this pass still sees 0.
    public static int ReadSensitivity()
    {
        int s = Settings.GetSenstivivity();
        if (s == 0)
            Settings.SetSensitivity(2);
        return s;
    }

    // Erases every saved value (progress, statistics, achievements, sound and sensitivity).
    public void ResetAll()
    {
        PlayerPrefs.DeleteAll();
        popup = PageResetDone;
        PlaySound(1);
    }

    public void OnGUI()
    {
        UseMainSkin();
        DrawBackground();
        Rect screen = new Rect(0, 0, Screen.width, Screen.height);
        if (popup == PageResetQuestion)
        {
            GUI.Window(1, screen, ConfirmPopUp, "");
            return;
        }
        if (popup == PageResetDone)
        {
            GUI.Window(1, screen, ResetCompletePopUp, "");
            return;
        }

        int audio = Settings.GetAudio();
        GetSkin(0).label.alignment = TextAnchor.MiddleCentre;
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[10], GUILayout.Height(buttonHeight), GUILayout.Width(buttonWidth),
                        GUILayout.ExpandWidth(true));
        GUILayout.Label(assets.pictures[12], GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true));

        float optionHeight = 0.75f * buttonHeight;
        GUILayout.BeginHorizontal();
        GUILayout.FlexibleSpace();
        if (audio == 1)
            GUILayout.Label(optionPictures[5], GUILayout.Height(optionHeight), GUILayout.Width(Screen.width / 4));
        else if (GUILayout.Button(optionPictures[0], GUILayout.Height(optionHeight), GUILayout.Width(Screen.width / 4)))
            Settings.SetAudio(1);
        if (audio == 0)
            GUILayout.Label(optionPictures[6], GUILayout.Height(optionHeight), GUILayout.ExpandWidth(false));
        else if (GUILayout.Button(optionPictures[1], GUILayout.Height(optionHeight), GUILayout.ExpandWidth(false)))
            Settings.SetAudio(0);
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUILayout.Label(assets.pictures[11], GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true));
        GUILayout.BeginHorizontal();
        GUILayout.FlexibleSpace();
        int sensitivity = ReadSensitivity();
        for (int level = 1; level <= 3; level++)
        {
            // Levels 1..3: selected pictures 9, 8, 7 and buttons 4, 3, 2.
            if (sensitivity == level)
                GUILayout.Label(optionPictures[10 - level], GUILayout.Height(optionHeight), GUILayout.ExpandWidth(false));
            else if (GUILayout.Button(optionPictures[5 - level], GUILayout.Height(optionHeight),
                                      GUILayout.ExpandWidth(false)))
                Settings.SetSensitivity(level);
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUILayout.FlexibleSpace();
        if (GUILayout.Button(assets.buttons[3], GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true)))
        {
            PlaySound(1);
            popup = PageResetQuestion;
        }
        GUILayout.FlexibleSpace();
        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true));
        GUI.skin = GetSkin(0);
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
            LoadSceneWithSound(0, assets.sounds[0]);
        GUILayout.EndHorizontal();
        GUILayout.EndVertical();
    }

    // The reset question; it replaces the quit-to-menu confirmation on this screen.
    public new void ConfirmPopUp(int windowId)
    {
        GUILayout.BeginVertical();
        GUILayout.FlexibleSpace();
        GUILayout.Label(assets.pictures[6], GUILayout.Height(buttonWidth), GUILayout.ExpandWidth(true));
        if (GUILayout.Button(assets.buttons[5], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(false)))
            ResetAll();
        if (GUILayout.Button(assets.buttons[4], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(false)))
        {
            popup = PageSettings;
            PlaySound(1);
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
    }

    public void ResetCompletePopUp(int windowId)
    {
        GUILayout.BeginVertical();
        GUILayout.FlexibleSpace();
        GUILayout.Label(assets.pictures[7], GUILayout.Width(buttonWidth), GUILayout.ExpandWidth(true),
                        GUILayout.Height(2 * buttonHeight));
        if (GUILayout.Button(assets.buttons[5], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
        {
            popup = PageSettings;
            PlaySound(1);
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
    }
}
