using System.Collections.Generic;
using QueltEngine;

// The result screen after a landing: it records the level as finished, awards the perfect run, opens
// the next level group when the previous one is complete, and then shows the new achievements, the new
// group or the end of the game, and the run's medals with menu, retry and next level.
public class Win : BaseScreen
{
    const string kGroupTwoText = "Bomb and rescue missions are open. Targets and victims await.";
    const string kGroupThreeText = "The last and hardest missions are open. Good luck, pilot.";
    static readonly string[] kGroupLockedTexts = {
        "The next level is still locked.",
        "Finish every level of this group to open the next.",
        "Pick an unfinished level in the level selection.",
    };
    static readonly string[] kGameFinishedTexts = {
        "You have finished every level of Plovex.",
        "Every landing, every target and every rescue is done.",
        "Go back and chase gold times and perfect runs.",
        "Thank you for flying.",
    };
    const string kAllGroupsOpenLog = "All level groups are open: ";

    public LevelData levelData;
    public List<AchievementData> newAchievements = new List<AchievementData>();
    public int lastNewAchievement = -1;
    public bool jinglePlayed;
    public int unlockedGroup = 1;
    public bool showNewGroup;
    public bool showGroupLocked;
    public bool showGameFinished;
    public float starShare;
    public float runTime;
    public float landingPoints;

    public void Awake()
    {
        InitScreen();
        levelData = Settings.GetCurrentLevelData();
        starShare = Settings.GetFloatStat(StatNames.StarShare);
        runTime = Settings.GetFloatStat(StatNames.Time);
        landingPoints = Settings.GetStat(StatNames.LandingPoints);
        unlockedGroup = StoreProgress(out showNewGroup);
        // The end of the game is shown once a saved game: its key says it was, so the screen sets it.
        if (unlockedGroup == 3 && !showNewGroup && CheckLicenseComplete(13, Settings.levels.Length - 1) &&
            !PlayerPrefs.HasKey(PrefKeys.GameFinished))
        {
            showGameFinished = true;
            Settings.Save(PrefKeys.GameFinished, 1);
        }

        newAchievements = new List<AchievementData>();
        for (int i = 1; i < Settings.achievements.Length; i++)
        {
            if (!Settings.IsNewAchievement(i))
                continue;
            lastNewAchievement++;
            newAchievements.Insert(lastNewAchievement, Settings.achievements[i]);
        }
    }

    // The arrival's stores of the player's progress: the current level as the last one finished, the
    // perfect run's achievement and the next level group opened when the previous one is complete. The
    // result scene makes them without the screen when its data lost it (MenuBaseAssets). Answers the
    // group value after them and whether a group opened now.
    public static int StoreProgress(out bool groupOpened)
    {
        groupOpened = false;
        Settings.Save(PrefKeys.LastLevel, Settings.GetCurrentIndex());
        if (IsPerfectRun(Settings.GetFloatStat(StatNames.StarShare), Settings.GetFloatStat(StatNames.Time),
                         Settings.GetStat(StatNames.LandingPoints), Settings.GetCurrentLevelData()))
            Settings.StoreAchievement(8);

        int group = Settings.GetUnlockedGroup();
        switch (group)
        {
        case 1:
            if (!CheckLicenseComplete(1, 4))
                return group;
            groupOpened = true;
            Settings.Save(PrefKeys.Progression, 2);
            return 2;
        case 2:
            if (!CheckLicenseComplete(5, 12))
                return group;
            groupOpened = true;
            Settings.Save(PrefKeys.Progression, 3);
            return 3;
        case 3:
            Settings.Save(PrefKeys.Progression, 3);
            Debug.Log(kAllGroupsOpenLog + group);
            return group;
        default:
            // Missing (a stored value is read within 1..3): start at the first group.
            Settings.Save(PrefKeys.Progression, 1);
            return group;
        }
    }

    // Every level from first to last has a stored time.
    public static bool CheckLicenseComplete(int first, int last)
    {
        if (first > last)
            return false;
        for (int level = first; level <= last; level++)
        {
            if (!(Settings.GetFloatStat(level, StatNames.Time) > 0))
                return false;
        }
        return true;
    }

    public void Retry()
    {
        chosenLevel = Settings.currentScene - 9;
        PlaySound(1);
    }

    // Steps to the next level; a level of a group that is not open leaves the scene as it was and shows
    // the group-locked window instead.
    public void NextLevel()
    {
        Settings.currentScene++;
        chosenLevel = Settings.currentScene - 9;
        PlaySound(1);
        if (Settings.levels[chosenLevel].group > unlockedGroup)
        {
            Settings.currentScene--;
            chosenLevel = 0;
            showGroupLocked = true;
        }
    }

    // Dismisses the achievement on show; the next one down gets its own jingle.
    public void DismissAchievement()
    {
        lastNewAchievement--;
        StopSound();
        jinglePlayed = false;
        PlaySound(1);
    }

    public void OnGUI()
    {
        UseMainSkin();
        DrawBackground();
        Rect screen = new Rect(0, 0, Screen.width, Screen.height);
        GUIStyle page = new GUIStyle();
        int side = (int)(marginFraction * Screen.width);
        int topBottom = (int)(marginFraction * Screen.height);
        page.padding = new RectOffset(side, side, topBottom, topBottom);
        GUIStyle row = new GUIStyle();
        row.padding = new RectOffset(0, 0, 0, 0);

        if (lastNewAchievement >= 0)
            ShowNewAchievement(page);
        else if (showConfirm)
            GUI.Window(1, screen, ConfirmPopUp, "");
        else if (showGameFinished)
            GUI.Window(1, screen, GameFinishedScreen, "");
        else if (chosenLevel > 0)
        {
            Settings.ClearNewAchievements(false);
            StartCoroutine("ShowLoadingScreen");
        }
        else if (showNewGroup)
            GUI.Window(1, screen, ShowNewLicense, "");
        else if (showGroupLocked)
            GUI.Window(1, screen, ShowNoLicense, "");
        else
            ShowResult(page, row);
    }

    void ShowNewAchievement(GUIStyle page)
    {
        AchievementData achievement = newAchievements[lastNewAchievement];
        if (!jinglePlayed)
        {
            PlaySound(2);
            jinglePlayed = true;
        }
        GUILayout.BeginVertical(page, GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[3], GUILayout.Width(titleRect.width), GUILayout.Height(titleRect.height),
                        GUILayout.ExpandWidth(true));
        bool pressed = GUILayout.Button(achievement.title, GUILayout.ExpandHeight(true));
        if (!pressed)
            pressed = GUILayout.Button(assets.buttons[9], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                                       GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true));
        GUILayout.EndVertical();
        if (pressed)
            DismissAchievement();
    }

    void ShowResult(GUIStyle page, GUIStyle row)
    {
        GUILayout.BeginVertical(page, GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[1], GUILayout.Width(titleRect.width), GUILayout.Height(titleRect.height),
                        GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true));
        GUILayout.Label(levelData.name);
        GUILayout.FlexibleSpace();

        GUILayout.BeginHorizontal(row, GUILayout.Height(medalRowRect.height));
        GUILayout.FlexibleSpace();
        GetSkin(0).label.alignment = TextAnchor.UpperCentre;
        float m = Settings.IsHighRes() ? 256 : 128;
        int[] medals = new int[3];
        string[] captions = new string[3];
        int count = GradeMedals(starShare, runTime, (int)landingPoints, levelData, medals, captions);
        float medalWidth = count == 1 ? 1.3f * m : m;
        for (int i = 0; i < count; i++)
        {
            if (i > 0)
                GUILayout.FlexibleSpace();
            GUILayout.BeginVertical();
            GUILayout.Label(assets.medals[medals[i]], GUILayout.Width(medalWidth));
            GUILayout.Label(captions[i]);
            GUILayout.EndVertical();
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUILayout.FlexibleSpace();
        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true), GUILayout.Height(buttonHeight));
        if (PictureButton(assets.buttons[0]))
            showConfirm = true;
        if (PictureButton(assets.buttons[1]))
            Retry();
        if (Settings.GetCurrentIndex() != Settings.levels.Length - 1 && PictureButton(assets.buttons[9]))
            NextLevel();
        GUILayout.EndHorizontal();
        GUILayout.EndVertical();
    }

    bool PictureButton(Texture picture)
    {
        return GUILayout.Button(picture, GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                                GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true));
    }

    public void ShowNewLicense(int windowId)
    {
        GUI.skin = GetSkin(0);
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[15], GUILayout.Width(titleRect.width), GUILayout.Height(titleRect.height),
                        GUILayout.ExpandWidth(true));
        GUI.skin = GetSkin(2);
        GUILayout.Label(unlockedGroup == 2 ? kGroupTwoText : (unlockedGroup == 3 ? kGroupThreeText : ""));
        GUI.skin = GetSkin(0);
        if (GUILayout.Button(assets.buttons[9], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
        {
            showNewGroup = false;
            StopSound();
            jinglePlayed = false;
            PlaySound(1);
        }
        GUILayout.EndVertical();
    }

    public void ShowNoLicense(int windowId)
    {
        GUI.skin = GetSkin(0);
        if (LockedLayout(assets.pictures[16], kGroupLockedTexts))
            LeaveToLevelSelection(false);
    }

    public void GameFinishedScreen(int windowId)
    {
        GUI.skin = GetSkin(0);
        DrawBackground();
        if (LockedLayout(assets.pictures[17], kGameFinishedTexts))
            LeaveToLevelSelection(true);
    }

    // The title, the texts and the back-to-level-selection button; true when the button was pressed.
    bool LockedLayout(Texture title, string[] texts)
    {
        GUILayout.BeginHorizontal();
        GUILayout.FlexibleSpace();
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(0.9f * Screen.height));
        GUILayout.Label(title, GUILayout.Width(titleRect.width), GUILayout.Height(titleRect.height),
                        GUILayout.ExpandWidth(true));
        GUI.skin = GetSkin(2);
        foreach (string text in texts)
            GUILayout.Label(text, GUILayout.ExpandHeight(true));
        GUI.skin = GetSkin(0);
        bool pressed = GUILayout.Button(assets.buttons[11], GUILayout.Width(buttonWidth),
                                        GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true));
        GUILayout.EndVertical();
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();
        return pressed;
    }

    public void LeaveToLevelSelection(bool clearNewAchievements)
    {
        showNewGroup = false;
        StopSound();
        jinglePlayed = false;
        PlaySound(1);
        showGroupLocked = false;
        if (clearNewAchievements)
            Settings.ClearNewAchievements(false);
        Application.LoadLevel(5);
    }
}
