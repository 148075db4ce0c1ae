using System.Collections;
using QueltEngine;

// The base of every menu screen: the skin for the device's resolution, the background, menu sounds,
// scene changes with a click, the quit-to-menu confirmation, the loading page before a level, the
// medal grading of a run, and layout sizes shared by all screens that halve once on low-resolution
// devices.
public class BaseScreen : MonoBehaviour
{
    public MenuBaseAssets assets;
    public int chosenLevel = 0;     // above 0: show that level's loading page and load it
    public bool showConfirm = false; // the quit-to-menu confirmation is open

    // Shared by every screen (and the in-level pause page) for the whole process; only the width and
    // height of the rectangles are used.
    public static int buttonWidth = 160;
    public static int buttonHeight = 80;
    public static Rect titleRect = new Rect(0, 0, 512, 128);
    public static Rect pictureRect = new Rect(0, 0, 360, 256);
    public static Rect medalRowRect = new Rect(0, 0, 150, 150);
    public static Rect previewRowRect = new Rect(0, 0, 256, 256);
    public static float marginFraction = 0.0f;
    public static bool sizesPending = true;

    // Medal kinds and grades: a medal sits in `medals` at kind + 3 x grade.
    public const int kStarShareMedal = 0;
    public const int kTimeMedal = 1;
    public const int kLandingMedal = 2;
    public const int kPerfectRunMedal = 9;

    const string kPercentSuffix = "% stars"; // short: three captions and two buttons share one row
    const string kBullseyeText = "Bullseye landing";
    const string kGoodLandingText = "Good landing";
    const string kRoughLandingText = "Rough landing";
    const string kLandGoalText = "Land safely on the pad.";
    const string kRaceGoalText = "Fly through every gate in order, then land.";
    const string kBombGoalText = "Destroy every target, then land.";
    const string kRescueGoalText = "Bring every stranded pilot to the rescue zone, then land.";
    const float kLoadingPageSeconds = 0.8f;

    // A screen with an Awake of its own replaces this one and calls InitScreen itself.
    void Awake()
    {
        InitScreen();
    }

    // A screen with a Start of its own replaces this one, so the halving waits for one without.
    void Start()
    {
        HalveSizesOnce();
    }

    // Menus stay in landscape; finds the scene's shared assets unless they are set already.
    public void InitScreen()
    {
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        iPhoneKeyboard.autorotateToLandscapeRight = false;
        if (assets == null)
            assets = (MenuBaseAssets)Object.FindObjectOfType(typeof(MenuBaseAssets));
    }

    // The low-resolution halving of the shared sizes: at most once per process, on any device.
    public static void HalveSizesOnce()
    {
        if (!sizesPending)
            return;
        if (!Settings.IsHighRes())
        {
            buttonWidth /= 2;
            buttonHeight /= 2;
            medalRowRect = HalfSize(medalRowRect);
            previewRowRect = HalfSize(previewRowRect);
            pictureRect = HalfSize(pictureRect);
            titleRect = HalfSize(titleRect);
        }
        sizesPending = false;
    }

    static Rect HalfSize(Rect rect)
    {
        rect.width = rect.width * 0.5f;
        rect.height = rect.height * 0.5f;
        return rect;
    }

    // A skin that could not be read is reported once; the GUI's built-in one stands in.
    public GUISkin GetSkin(int index)
    {
        bool high = Settings.IsHighRes();
        GUISkin skin = high ? assets.skinsHigh[index] : assets.skinsLow[index];
        return MissingParts.SkinOrBuiltIn(skin, "menu skin " + index + (high ? "" : " (low resolution)"), name);
    }

    // The skins are shared by every scene, and a style one screen changes stays changed for the next (the
    // level's display leaves the main skin's labels right-aligned): each screen starts its drawing with
    // the main skin and the centred titles and buttons it is laid out for, then changes what it needs.
    public void UseMainSkin()
    {
        RequireAssets();
        GUI.skin = GetSkin(0);
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUI.skin.button.alignment = TextAnchor.MiddleCentre;
    }

    // A background the data lost is named once and left undrawn: the GUI would warn at every pass.
    public void DrawBackground()
    {
        RequireAssets();
        if (assets.background == null)
        {
            MissingParts.Report(assets.name + "'s background picture", name);
            return;
        }
        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), assets.background);
    }

    // Without the shared assets (lost with their data) a screen has nothing to draw with: reported once,
    // and each GUI pass ends here, quietly, as where no skin can be read.
    void RequireAssets()
    {
        if (assets != null)
            return;
        MissingParts.Report("MenuBaseAssets", name);
        GUIUtility.ExitGUI();
    }

    // The menus' audio source; null, reported once, when the data lost it: the screens then change
    // scenes without their sounds.
    AudioSource MenuSound()
    {
        AudioSource source = assets.audio;
        if (source == null)
            MissingParts.ReportComponent(assets, "AudioSource");
        return source;
    }

    public void PlaySound(int index)
    {
        if (Settings.GetAudio() <= 0)
            return;
        AudioSource source = MenuSound();
        if (source != null)
            source.PlayOneShot(assets.sounds[index]);
    }

    // Stops the menu sounds whatever the sound setting.
    public void StopSound()
    {
        AudioSource source = MenuSound();
        if (source != null)
            source.Stop();
    }

    public void LoadSceneWithSound(int scene, AudioClip clip)
    {
        AudioSource source = Settings.GetAudio() > 0 ? MenuSound() : null;
        if (source != null)
            source.PlayOneShot(clip);
        Application.LoadLevel(scene);
    }

    // The quit-to-menu confirmation, opened as window 1 over the whole screen while showConfirm is set.
    public void ConfirmPopUp(int windowId)
    {
        GUILayout.BeginVertical();
        GUILayout.Label(assets.pictures[5], GUILayout.Height(titleRect.height));
        if (GUILayout.Button(assets.buttons[5], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
            LoadSceneWithSound(Scenes.MainMenu, assets.sounds[0]);
        if (GUILayout.Button(assets.buttons[4], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
        {
            showConfirm = false;
            PlaySound(0);
        }
        GUILayout.EndVertical();
    }

    // The goal line of a level's loading page; the final level has none.
    public static string GoalText(int goalType)
    {
        switch (goalType)
        {
        case GoalTypes.Land:
            return kLandGoalText;
        case GoalTypes.Race:
            return kRaceGoalText;
        case GoalTypes.DestroyTargets:
            return kBombGoalText;
        case GoalTypes.RescueVictims:
            return kRescueGoalText;
        default:
            return "";
        }
    }

    // The loading page of chosenLevel, drawn in the GUI pass that starts it; loads Settings.currentScene
    // after a short wait. Screens start it by name on every GUI pass until the level loads.
    public IEnumerator ShowLoadingScreen()
    {
        LevelData level = Settings.levels[chosenLevel];
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[0], GUILayout.ExpandHeight(true));
        GUILayout.Label(level.name, GUILayout.ExpandHeight(true));
        GUI.skin = GetSkin(2);
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.Label(GoalText(level.goalType), GUILayout.ExpandHeight(true));
        GUILayout.EndVertical();
        yield return new WaitForSeconds(kLoadingPageSeconds);
        Application.LoadLevel(Settings.currentScene);
    }

    public void ShowRaceTime(float time, Rect area, GUIStyle style)
    {
        GUILayout.BeginHorizontal(style, GUILayout.Height(area.height));
        GUILayout.Label(time > 0 ? LevelAttributes2D.TimeToString(time) : "", GUILayout.Height(area.height),
                        GUILayout.ExpandWidth(true));
        GUILayout.EndHorizontal();
    }

    // count stars of area's size, centred in a row of area's height.
    public void ShowScore(int count, Rect area, GUIStyle style)
    {
        GUILayout.BeginHorizontal(style, GUILayout.Height(area.height));
        GUILayout.FlexibleSpace();
        if (count > 0)
        {
            GUILayout.BeginHorizontal(style, GUILayout.Width(count * area.width));
            for (int i = 0; i < count; i++)
                GUILayout.Label(assets.scoreStar, GUILayout.Width(area.width), GUILayout.Height(area.height));
            GUILayout.EndHorizontal();
        }
        else
        {
            GUILayout.Label("", GUILayout.Height(area.height));
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();
    }

    // Medal grading of a run (star share s, time t, landing points p) on level L. A perfect run is every
    // star, a time at or below gold and 50 points.
    public static bool IsPerfectRun(float s, float t, int p, LevelData level)
    {
        return s == 1.0f && t <= level.goldTime && p == 50;
    }

    // Fills medalIndices and captions (each at least three long) with the run's medals, in the order
    // star share, time, landing points, or with the single perfect-run medal; answers how many.
    public static int GradeMedals(float s, float t, int p, LevelData level, int[] medalIndices, string[] captions)
    {
        if (IsPerfectRun(s, t, p, level))
        {
            medalIndices[0] = kPerfectRunMedal;
            captions[0] = LevelAttributes2D.TimeToString(t);
            return 1;
        }
        int starGrade = s == 1.0f ? 2 : (s > 0.8f ? 1 : 0);
        medalIndices[0] = kStarShareMedal + 3 * starGrade;
        captions[0] = ((int)((double)s * 100.0)).ToString() + kPercentSuffix;

        int timeGrade = t <= level.goldTime ? 2 : (t <= level.silverTime ? 1 : 0);
        medalIndices[1] = kTimeMedal + 3 * timeGrade;
        captions[1] = LevelAttributes2D.TimeToString(t);

        if (p == 50)
        {
            medalIndices[2] = kLandingMedal + 3 * 2;
            captions[2] = kBullseyeText;
        }
        else if (p == 20)
        {
            medalIndices[2] = kLandingMedal + 3 * 1;
            captions[2] = kGoodLandingText;
        }
        else
        {
            medalIndices[2] = kLandingMedal;
            captions[2] = kRoughLandingText;
        }
        return 3;
    }
}
