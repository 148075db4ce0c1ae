using QueltEngine;

// The achievements page: the eight achievements as earned or locked pictures; holding an earned one
// opens its details.
public class Achievements : BaseScreen
{
    public Texture2D[] lockedPictures; // entry i - 1 belongs to achievement i
    public Texture2D[] earnedPictures;
    public int shownAchievement;     // 0: no details open

    public void Awake()
    {
        InitScreen();
        for (int i = 1; i < Settings.achievements.Length; i++)
            Settings.achievements[i].earned = Settings.GetAchievement(i);
    }

    public void OnGUI()
    {
        DrawBackground();
        UseMainSkin();
        if (shownAchievement >= 1)
        {
            GUI.Window(1, new Rect(0, 0, Screen.width, Screen.height), ShowAchievement, "");
            return;
        }
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[13], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                        GUILayout.ExpandWidth(true));
        GetSkin(0).button.alignment = TextAnchor.MiddleCentre;
        GetSkin(0).label.alignment = TextAnchor.MiddleCentre;
        GUILayout.BeginHorizontal(GUILayout.MaxHeight(Screen.height - buttonHeight));
        // A column closes before achievements 1 and 5, so the first of the three stays empty.
        GUILayout.BeginVertical(GUILayout.ExpandWidth(true));
        for (int i = 1; i <= 8; i++)
        {
            if ((i - 1) % 4 == 0)
            {
                GUILayout.EndVertical();
                GUILayout.BeginVertical(GUILayout.ExpandWidth(true));
            }
            if (Settings.achievements[i].earned)
            {
                if (GUILayout.RepeatButton(earnedPictures[i - 1], GUILayout.Height(buttonHeight)))
                    shownAchievement = i;
            }
            else
                GUILayout.Label(lockedPictures[i - 1], GUILayout.Height(buttonHeight));
            GUILayout.FlexibleSpace();
        }
        GUILayout.EndVertical();
        GUILayout.EndHorizontal();

        GUI.skin = GetSkin(0);
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
            LoadSceneWithSound(0, assets.sounds[0]);
        GUILayout.EndVertical();
    }

    public void ShowAchievement(int windowId)
    {
        AchievementData achievement = Settings.achievements[shownAchievement];
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.FlexibleSpace();
        GUILayout.Label(achievement.title, GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true));
        GUI.skin = GetSkin(2);
        // The text under its title, centred as the title is.
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.Label(achievement.text, GUILayout.ExpandHeight(false));
        if (GUILayout.Button(assets.buttons[10], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
            shownAchievement = 0;
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
    }
}
