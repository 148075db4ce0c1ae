using QueltEngine;

// The level selection: one level at a time with its preview and best results; levels of a group that
// is not open yet, and levels the game does not hold yet, are shown locked and cannot be started.
public class SelectLevel : BaseScreen
{
    const string kTitleSeparator = " - ";

    public Texture2D lockIcon;
    public Texture2D lockOverlay;
    public Texture2D[] groupBackgrounds;
    public int selectedLevel = 1;
    public int unlockedGroup;
    public bool locked;
    // The levels the game holds (scene data, written by the game's project generator from the level
    // layouts that exist); empty: every level of the table.
    public int[] builtLevels;

    const string kNotBuiltText = "This level is not built yet";

    // Opens on the level after the last one finished, and creates the group value on first use. Both
    // are read within their ranges, so a damaged value opens a level that exists.
    public void Awake()
    {
        InitScreen();
        int last = Settings.GetLastLevel();
        if (last < 1)
            selectedLevel = 1;
        else if (last + 1 <= Settings.LevelCount())
            selectedLevel = last + 1;
        else
            selectedLevel = Settings.LevelCount();
        if (PlayerPrefs.HasKey(PrefKeys.Progression))
            unlockedGroup = Settings.GetUnlockedGroup();
        else
        {
            unlockedGroup = 1;
            Settings.Save(PrefKeys.Progression, 1);
        }
    }

    public bool IsLocked(int level)
    {
        return Settings.levels[level].group > unlockedGroup || !IsBuilt(level);
    }

    public bool IsBuilt(int level)
    {
        if (builtLevels == null || builtLevels.Length == 0)
            return true;
        foreach (int built in builtLevels)
            if (built == level)
                return true;
        return false;
    }

    public void Previous()
    {
        selectedLevel--;
        if (selectedLevel < 1)
        {
            selectedLevel = 1;
            Settings.Save(PrefKeys.LevelMenu, 1);
        }
        PlaySound(1);
    }

    public void Next()
    {
        selectedLevel++;
        if (selectedLevel >= Settings.LevelCount())
        {
            selectedLevel = Settings.LevelCount();
            Settings.Save(PrefKeys.LevelMenu, Settings.LevelCount());
        }
        PlaySound(1);
    }

    // A locked level does not start.
    public void Play()
    {
        if (IsLocked(selectedLevel))
            return;
        chosenLevel = selectedLevel;
        PlaySound(0);
    }

    public void OnGUI()
    {
        LevelData level = Settings.levels[selectedLevel];
        UseMainSkin();
        if (chosenLevel > 0)
        {
            DrawBackground();
            Settings.currentScene = chosenLevel + 9;
            StartCoroutine("ShowLoadingScreen");
            return;
        }
        locked = IsLocked(selectedLevel);
        Rect screen = new Rect(0, 0, Screen.width, Screen.height);
        GUI.DrawTexture(screen, groupBackgrounds[level.group - 1]);
        GUIStyle plain = new GUIStyle();
        plain.padding = new RectOffset(0, 0, 0, 0);

        GUILayout.BeginArea(screen);
        GUILayout.Space(1.2f * buttonHeight);
        GUILayout.BeginVertical(plain, GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true));
        GUILayout.Label(selectedLevel + kTitleSeparator + level.name, GUILayout.ExpandHeight(false));

        GUILayout.BeginHorizontal(plain, GUILayout.Height(previewRowRect.height));
        if (GUILayout.Button(assets.buttons[6], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true), GUILayout.ExpandWidth(true)))
            Previous();
        GUILayout.Label(assets.levelPictures[level.pictureIndex], GUILayout.Width(pictureRect.width),
                        GUILayout.Height(pictureRect.height));
        if (GUILayout.Button(assets.buttons[7], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true), GUILayout.ExpandWidth(true)))
            Next();
        GUILayout.EndHorizontal();

        // Over the picture row but under the bottom row, which stays usable.
        if (locked)
        {
            float size = Settings.IsHighRes() ? 512 : 256;
            GUI.DrawTexture(screen, lockOverlay);
            GUI.DrawTexture(new Rect(Screen.width * 0.5f - size * 0.5f, Screen.height * 0.5f - size * 0.5f, size, size),
                            lockIcon);
            if (!IsBuilt(selectedLevel))
            {
                GUI.skin.label.alignment = TextAnchor.MiddleCentre;
                GUI.Label(new Rect(0, Screen.height * 0.5f + size * 0.45f, Screen.width, buttonHeight * 0.6f), kNotBuiltText);
            }
        }

        GUI.skin = GetSkin(0);
        GUILayout.FlexibleSpace();
        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true));
        GUI.skin = GetSkin(0);
        GUI.skin.label.alignment = TextAnchor.LowerLeft;
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true)))
            LoadSceneWithSound(0, assets.sounds[1]);
        ShowBestResults(level, plain);
        GUI.skin.label.alignment = TextAnchor.LowerRight;
        if (GUILayout.Button(assets.buttons[8], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true)))
            Play();
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.EndHorizontal();
        GUILayout.EndVertical();
        GUILayout.EndArea();
    }

    void ShowBestResults(LevelData level, GUIStyle plain)
    {
        float share = Settings.GetBestFloatStat(selectedLevel, StatNames.StarShare);
        float time = Settings.GetBestFloatStat(selectedLevel, StatNames.Time);
        int points = Settings.GetBestStat(selectedLevel, StatNames.LandingPoints);
        float m = Settings.IsHighRes() ? 80 : 40;
        GUI.skin = GetSkin(0);
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        int[] medals = new int[3];
        string[] captions = new string[3];
        int count = GradeMedals(share, time, points, level, medals, captions);
        // A never finished level (best time 0) shows no medals.
        if (count == 3 && time == 0)
        {
            GUILayout.FlexibleSpace();
            return;
        }
        GUILayout.BeginHorizontal(plain, GUILayout.Height(medalRowRect.height));
        GUILayout.FlexibleSpace();
        for (int i = 0; i < count; i++)
        {
            GUILayout.BeginVertical();
            GUILayout.Label(assets.medals[medals[i]], GUILayout.Width(m), GUILayout.Height(m),
                            GUILayout.ExpandWidth(true));
            GUILayout.Label(captions[i]);
            GUILayout.EndVertical();
            GUILayout.FlexibleSpace();
        }
        GUILayout.EndHorizontal();
    }
}
