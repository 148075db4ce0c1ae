using QueltEngine;

// The death screen: names the cause of death and offers retry and menu. Achievements earned during the
// failed run (those still carrying their new marker) are taken back on arrival.
public class LoseScreen : BaseScreen
{
    const string kCrashedText = "You crashed into the terrain.";
    const string kFuelText = "Your fuel ran out and the craft fell.";
    const string kTooFastText = "You touched down too fast.";
    const string kTiltedText = "You touched down at a tilt. Land upright.";
    const string kOutOfBombsText = "You ran out of bombs before every target was destroyed.";
    const string kRescueFailedText = "The rescue failed.";
    const string kOtherText = "Your craft was lost.";

    public void Awake()
    {
        InitScreen();
        Settings.ClearNewAchievements(true);
    }

    // The text for a cause of death; an unknown cause has none. Cause 5 depends on the level's goal.
    public static string DeathMessage(int cause, int goalType)
    {
        switch (cause)
        {
        case CausesOfDeath.Crashed:
            return kCrashedText;
        case CausesOfDeath.FuelRanOut:
            return kFuelText;
        case CausesOfDeath.TouchedDownTooFast:
            return kTooFastText;
        case CausesOfDeath.TouchedDownTilted:
            return kTiltedText;
        case CausesOfDeath.OutOfBombs:
            return kOutOfBombsText;
        case CausesOfDeath.Other:
            return goalType == GoalTypes.RescueVictims ? kRescueFailedText : kOtherText;
        default:
            return "";
        }
    }

    public void Retry()
    {
        chosenLevel = Settings.currentScene - 9;
        PlaySound(0);
    }

    public void OnGUI()
    {
        UseMainSkin();
        DrawBackground();
        if (showConfirm)
        {
            GUI.Window(1, new Rect(0, 0, Screen.width, Screen.height), ConfirmPopUp, "");
            return;
        }
        if (chosenLevel > 0)
        {
            StartCoroutine("ShowLoadingScreen");
            return;
        }
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[2], GUILayout.Width(titleRect.width), GUILayout.Height(titleRect.height),
                        GUILayout.ExpandWidth(true));
        string message = DeathMessage(PlovexPlayer.causeOfDeath, LevelAttributes2D.goalTypeStatic);

        GUI.skin = GetSkin(2);
        GUILayout.BeginHorizontal(GUILayout.Width(Screen.width));
        GUILayout.FlexibleSpace();
        TextAnchor previous = GUI.skin.label.alignment;
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.Label(message, GUILayout.ExpandHeight(true), GUILayout.Width(0.75f * Screen.width));
        GUI.skin.label.alignment = previous;
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUI.skin = GetSkin(0);
        if (GUILayout.Button(assets.buttons[1], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
            Retry();
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
        {
            showConfirm = true;
            PlaySound(0);
        }
        GUILayout.EndVertical();
    }
}
