using QueltEngine;

// The credits: a touch-scrolled page of credit sections between a header and a footer, with two link
// buttons that open the game's own web pages.
public class About : BaseScreen
{
    public Texture2D[] linkPictures; // 0..2 shown in the credits, 3 and 4 the link buttons
    public Texture2D header;
    public Texture2D footer;
    public Vector2 scrollPosition = Vector2.zero;
    public float releaseSpeed = 0;
    public float releaseTime = 0;

    const string kHomePage = "https://plovex.example/";
    const string kSupportPage = "https://plovex.example/support";
    const string kIntroduction = "Plovex was made by a small team who love lander games. Thank you for playing!";
    const string kDesignLead = "Game design: the Plovex team";

    static readonly string[][] kSections = {
        new string[] { "Design", "Concept: the Plovex team", "Level design: the Plovex team", kDesignLead,
                       "Flight tuning: the Plovex team", "Goals and scoring: the Plovex team" },
        new string[] { "Programming", "Engine and game code: the Quelt developers" },
        new string[] { "Artwork", "Pictures and menus: the Plovex artists" },
        new string[] { "Made with" },
        new string[] { "Sound", "Effects and music: the Plovex sound crew" },
        new string[] { "Testing", "Everyone who flew the early builds" },
        new string[] { "Support", "Questions and bug reports are welcome on our support page" },
        new string[] { "Thanks", "Pictures and menus: the Plovex artists", "And our families, for their patience" },
        new string[] { "Special thanks", "Our playtesters", "Our friends", "The open-source community",
                       "Everyone who sent feedback", "The early supporters", kDesignLead, "The pilots of the forums",
                       "Our local game club", "You, for landing here" },
    };

    void Update()
    {
        if (iPhoneInput.touchCount != 1)
        {
            Coast(Time.time, Time.deltaTime);
            return;
        }
        iPhoneTouch touch = iPhoneInput.touches[0];
        HandleTouch(touch.phase, touch.positionDelta, touch.timeDelta, Time.time);
    }

    // The drag and flick rules of the touch list, without rows: coasting while not exactly one finger
    // touches.
    public void Coast(float now, float deltaTime)
    {
        if (releaseSpeed == 0)
            return;
        float t = (now - releaseTime) / GUITouchScroll.kCoastSeconds;
        scrollPosition.y += Mathf.Lerp(releaseSpeed, 0, t) * deltaTime;
        if (t >= 0.5f)
            releaseSpeed = 0;
    }

    // A touch-down only pauses a coast: a slow release restarts it at the last release speed.
    public void HandleTouch(TouchPhase phase, Vector2 delta, float timeDelta, float now)
    {
        if (phase == TouchPhase.FingerMoved)
        {
            scrollPosition.y += delta.y;
        }
        else if (phase == TouchPhase.FingerLifted)
        {
            if (GUITouchScroll.IsFlick(delta, timeDelta))
                releaseSpeed = (int)(float)(delta.y / timeDelta);
            releaseTime = now;
        }
    }

    // The gap after each credit section.
    public static float SectionGap()
    {
        return Settings.IsHighRes() ? 15 : 8;
    }

    void OnGUI()
    {
        DrawBackground();
        UseMainSkin();
        GUILayout.BeginVertical(GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[8], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                        GUILayout.ExpandWidth(true));

        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true));
        GUILayout.FlexibleSpace();
        GUILayout.BeginVertical();
        GUILayout.Label(header, GUILayout.ExpandWidth(true), GUILayout.Height(buttonHeight));
        scrollPosition = GUILayout.BeginScrollView(scrollPosition, GUILayout.Width(0.75f * Screen.width));
        GUI.skin = GetSkin(2);
        float gap = SectionGap();

        GUILayout.Label(kIntroduction);
        GUILayout.BeginHorizontal();
        if (GUILayout.Button(linkPictures[3], GUILayout.Height(buttonHeight), GUILayout.ExpandWidth(true)))
            Application.OpenURL(kHomePage);
        if (GUILayout.Button(linkPictures[4], GUILayout.Height(buttonHeight)))
            Application.OpenURL(kSupportPage);
        GUILayout.EndHorizontal();

        for (int section = 0; section < kSections.Length; section++)
        {
            string[] lines = kSections[section];
            GUILayout.Button(lines[0]); // a heading; pressing it does nothing
            if (section == 3)
            {
                for (int i = 0; i < 3; i++)
                    GUILayout.Label(linkPictures[i]);
            }
            for (int line = 1; line < lines.Length; line++)
                GUILayout.Label(lines[line]);
            if (section < kSections.Length - 1)
                GUILayout.Space(gap);
        }

        GUILayout.EndScrollView();
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUILayout.Label(footer, GUILayout.ExpandWidth(true), GUILayout.Height(buttonHeight));
        GUILayout.EndVertical();
        GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();

        GUI.skin = GetSkin(0);
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
            LoadSceneWithSound(Scenes.MainMenu, assets.sounds[0]);
        GUILayout.EndVertical();
    }
}
