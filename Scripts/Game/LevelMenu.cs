using QueltEngine;

// A plain three-button text menu: replay the level last finished, return to where the level selection
// stopped, or the main menu.
public class LevelMenu : BaseScreen
{
    const string kReplayText = "Replay level";
    const string kLevelsText = "Level selection";
    const string kMenuText = "Main menu";

    public int menuWidth = 300;

    public void OnGUI()
    {
        GUI.BeginGroup(new Rect(Screen.width / 2 - menuWidth / 2, Screen.height / 2, 300, 800));
        if (GUI.Button(new Rect(0, 0, 300, 40), kReplayText))
            Application.LoadLevel(Settings.GetReturnScene());
        if (GUI.Button(new Rect(0, 40, 300, 40), kLevelsText))
            Application.LoadLevel(Settings.GetLevelMenuLevel());
        if (GUI.Button(new Rect(0, 80, 300, 40), kMenuText))
            Application.LoadLevel(0);
        GUI.EndGroup();
    }
}
