using QueltEngine;

// The story page shown before the first visit to the level selection.
public class GameIntro : BaseScreen
{
    const string kLastLevelLog = "Last level played: ";
    const string kStory1 =
        "The mining colonies on the far side of the ridge have gone quiet, and you fly the last Plovex lander left in the hangar.";
    const string kStory2 =
        "Tilt to steer, hold your thumb on the right of the screen to fire the engine, and watch your fuel: every burn costs you.";
    const string kStory3 =
        "Clear each task, then set the lander down on the pad, upright and slowly. Good luck, pilot.";

    void Awake()
    {
        InitScreen();
        Debug.Log(kLastLevelLog + Settings.GetLastLevel());
    }

    void OnGUI()
    {
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        UseMainSkin();
        DrawBackground();
        GUILayout.Label(assets.pictures[14], GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true));

        GUI.skin = GetSkin(2);
        GUILayout.FlexibleSpace();
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;

        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true));
        GUI.skin.label.alignment = TextAnchor.UpperLeft;
        GUILayout.FlexibleSpace();
        GUILayout.BeginVertical(GUILayout.Width(0.8f * Screen.width));
        GUILayout.Label(kStory1);
        GUILayout.Label(kStory2);
        GUILayout.Label(kStory3);
        GUILayout.EndVertical();
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.FlexibleSpace();

        GUI.skin = GetSkin(0);
        GUILayout.BeginHorizontal(GUILayout.Width(Screen.width));
        GUI.skin.label.alignment = TextAnchor.LowerLeft;
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true)))
            LoadSceneWithSound(Scenes.MainMenu, assets.sounds[1]);
        GUILayout.FlexibleSpace();
        GUI.skin.label.alignment = TextAnchor.LowerRight;
        if (GUILayout.Button(assets.buttons[9], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandHeight(true)))
        {
            LoadSceneWithSound(Scenes.LevelSelection, assets.sounds[1]);
            PlaySound(0);
        }
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.EndHorizontal();
        GUILayout.EndVertical();
    }
}
