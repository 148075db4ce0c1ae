using QueltEngine;

// The first scene: play (the intro before any level is finished, else the level selection through the
// loading page), instructions, settings, achievements and credits, as a column of picture buttons at
// the bottom right.
public class MainMenu : BaseScreen
{
    public Texture2D overlay;
    public int menuButtonWidth;
    public int menuButtonHeight;

    // Sound is on from the first launch, and again after a reset of the saved data.
    void Awake()
    {
        InitScreen();
        if (!PlayerPrefs.HasKey(PrefKeys.Audio))
            Settings.SetAudio(1);
    }

    // Replaces the base's Start: the main menu leaves the shared sizes as they are.
    void Start()
    {
        menuButtonWidth = 384;
        menuButtonHeight = 96;
        if (!Settings.IsHighRes())
        {
            menuButtonWidth /= 2;
            menuButtonHeight /= 2;
        }
    }

    void OnGUI()
    {
        UseMainSkin();
        DrawBackground();
        if (chosenLevel > 0)
        {
            GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
            GUILayout.FlexibleSpace();
            GUILayout.Label(assets.pictures[0], GUILayout.ExpandHeight(true));
            GUILayout.FlexibleSpace();
            GUILayout.EndVertical();
            LoadSceneWithSound(Scenes.LevelSelection, assets.sounds[0]);
            return;
        }

        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), overlay);
        float x = Screen.width - (menuButtonWidth + 0.07f * Screen.width);
        float y = Screen.height - (5 * menuButtonHeight + 0.07f * Screen.height);
        GUI.BeginGroup(new Rect(x, y, menuButtonWidth, 5 * menuButtonHeight));
        Texture2D[] pictures = assets.menuButtons;
        if (PlayerPrefs.HasKey(PrefKeys.LastLevel))
        {
            if (GUI.Button(ButtonRect(0), pictures[5]))
                chosenLevel = 1;
        }
        else if (GUI.Button(ButtonRect(0), pictures[0]))
        {
            LoadSceneWithSound(Scenes.Intro, assets.sounds[0]);
        }
        if (GUI.Button(ButtonRect(1), pictures[3]))
            LoadSceneWithSound(Scenes.Instructions, assets.sounds[0]);
        if (GUI.Button(ButtonRect(2), pictures[4]))
            LoadSceneWithSound(Scenes.Settings, assets.sounds[0]);
        if (GUI.Button(ButtonRect(3), pictures[2]))
            LoadSceneWithSound(Scenes.Achievements, assets.sounds[0]);
        if (GUI.Button(ButtonRect(4), pictures[1]))
            LoadSceneWithSound(Scenes.Credits, assets.sounds[0]);
        GUI.EndGroup();
    }

    Rect ButtonRect(int k)
    {
        return new Rect(0, k * menuButtonHeight, menuButtonWidth, menuButtonHeight);
    }
}
