using QueltEngine;

// The level's single point of reference: its playing area walled in by invisible colliders, its goal
// and supplies from the level table, the counts of goal objects, gravity, music, the level timer,
// pausing, and the message the in-level display shows.
public class LevelAttributes2D : MonoBehaviour
{
    public GUISkin[] skinsHigh;
    public GUISkin[] skinsLow;
    public PlovexPlayer player;
    public AudioClip clickSound;
    public string messageText = "";
    public AudioClip[] musicClips;
    public Texture2D[] menuTextures;
    public Texture2D[] messageTextures;
    public Texture2D[] hudIcons;
    public Texture2D[] digits;
    public Object levelPrefab;
    public GameController gameController;
    public Rect bounds;
    public float bottomMargin = 5.0f;
    public float wallThickness = 10.0f;
    public int levelNumber = 0;
    public int sceneLevel = 3;
    public int startFuel = kDefaultStartFuel;
    public float fuelBurnRate = kDefaultFuelBurnRate;
    public int ammo = 0;
    public int requiredCount = 0;
    public int achievedCount = 0;
    public int goalType = 1;
    public float elapsedTime = 0.0f;
    public float timerStart = 0.0f;
    public bool timerStopped = true;
    public Color gizmoColor = new Color(0.2f, 0.74f, 0.27f, 0.5f);
    public int messageHeight = 90;
    public bool paused = false;
    public bool messageVisible = false;
    public int menuPage = 0;
    public int messageIndex = -1;
    public float iconSize = 60.0f;

    public static LevelAttributes2D instance;
    public static int goalTypeStatic;
    public static int starTotal;

    // The craft's supplies in a scene that lost its level object.
    public const int kDefaultStartFuel = 300;
    public const float kDefaultFuelBurnRate = 12.0f;

    // The largest number the digit pictures show; larger counts and clock minutes show it instead.
    public const int kLargestShownNumber = 99;

    // Format of the race clock and the result times: minutes, seconds, hundredths.
    const string kTimeFormat = "{0:00}:{1:00}.{2:00}";

    public static LevelAttributes2D GetInstance()
    {
        if (instance == null)
        {
            instance = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
            if (instance == null)
                MissingParts.LevelCannotBePlayed("LevelAttributes2D");
        }
        return instance;
    }

    // A destroyed level leaves no stale instance behind.
    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    void Awake()
    {
        // The level is played in one fixed orientation; no keyboard may turn the screen.
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        iPhoneKeyboard.autorotateToLandscapeRight = false;
        iconSize = Settings.IsHighRes() ? 60.0f : 30.0f;
        goalTypeStatic = goalType;
        if (Settings.GetAudio() > 0 && musicClips != null && musicClips.Length > 0)
        {
            int index = Mathf.Min((int)(Random.value * musicClips.Length), musicClips.Length - 1);
            Debug.Log("Level music " + index);
            AudioSource source = Sound();
            if (source != null)
            {
                source.clip = musicClips[index];
                source.loop = true;
                source.Play();
            }
        }
        if (gameController == null)
            gameController = (GameController)Object.FindObjectOfType(typeof(GameController));
        if (gameController == null)
            MissingParts.Report("GameController", name);

        LevelData level = Settings.GetCurrentLevelData();
        goalType = level.goalType;
        levelNumber = level.levelNumber;
        ammo = level.ammo;

        Physics.gravity = goalTypeStatic == GoalTypes.FinalLevel ? new Vector3(0, -3, 0) : new Vector3(0, -9.81f, 0);
        Settings.Save(PrefKeys.RunStars, 0);
        starTotal = Object.FindSceneObjectsOfType(typeof(Star)).Length;

        switch (goalType)
        {
        case GoalTypes.DestroyTargets:
            requiredCount = Object.FindSceneObjectsOfType(typeof(BombTarget)).Length;
            ShowWeaponPanel();
            break;
        case GoalTypes.Race:
        case GoalTypes.FinalLevel:
            requiredCount = Object.FindSceneObjectsOfType(typeof(RaceGate)).Length;
            break;
        case GoalTypes.RescueVictims:
            requiredCount = Object.FindSceneObjectsOfType(typeof(Victim)).Length;
            ShowWeaponPanel();
            break;
        }

        if (levelPrefab != null)
            Object.Instantiate(levelPrefab, Vector3.zero, Quaternion.identity);
    }

    void ShowWeaponPanel()
    {
        if (gameController != null)
            gameController.showWeaponPanel = true;
    }

    // The level's audio source; null, reported once, when the scene lost it.
    AudioSource Sound()
    {
        AudioSource source = audio;
        if (source == null)
            MissingParts.ReportComponent(this, "AudioSource");
        return source;
    }

    void Start()
    {
        BuildBoundaries();
    }

    // An editor aid (the player never calls it): the bounds' four edges at z = 0 in gizmoColor.
    void OnDrawGizmos()
    {
        Vector3 topLeft = new Vector3(bounds.xMin, bounds.yMax, 0), bottomLeft = new Vector3(bounds.xMin, bounds.yMin, 0);
        Vector3 bottomRight = new Vector3(bounds.xMax, bounds.yMin, 0), topRight = new Vector3(bounds.xMax, bounds.yMax, 0);
        Gizmos.color = gizmoColor;
        Gizmos.DrawLine(topLeft, bottomLeft);
        Gizmos.DrawLine(bottomLeft, bottomRight);
        Gizmos.DrawLine(bottomRight, topRight);
        Gizmos.DrawLine(topRight, topLeft);
    }

    // Four box colliders around the playing area, the side walls and the floor reaching bottomMargin
    // further down.
    public void BuildBoundaries()
    {
        float t = wallThickness, m = bottomMargin;
        float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
        GameObject walls = new GameObject("Level Boundaries");
        walls.transform.parent = transform;
        AddWall(walls, "Left Wall", new Vector3(t, h + 2 * t + m, t), new Vector3(x - t / 2, y + h / 2 - m / 2, 0));
        AddWall(walls, "Right Wall", new Vector3(t, h + 2 * t + m, t),
                new Vector3(x + w + t / 2, y + h / 2 - m / 2, 0));
        AddWall(walls, "Ceiling", new Vector3(w + 2 * t, t, t), new Vector3(x + w / 2, y + h + t / 2, 0));
        AddWall(walls, "Floor", new Vector3(w + 2 * t, t, t), new Vector3(x + w / 2, y - t / 2 - m, 0));
    }

    static void AddWall(GameObject parent, string name, Vector3 size, Vector3 center)
    {
        GameObject wall = new GameObject(name);
        wall.transform.parent = parent.transform;
        BoxCollider box = (BoxCollider)wall.AddComponent("BoxCollider");
        box.size = size;
        box.center = center;
    }

    public void Pause()
    {
        PlayClick();
        Time.timeScale = 0.0f;
        paused = true;
    }

    public void Resume()
    {
        Time.timeScale = 1.0f;
        paused = false;
    }

    public bool IsPaused()
    {
        return paused;
    }

    public void ShowMessage(string text)
    {
        messageVisible = true;
        messageText = text;
    }

    // A number outside the message pictures is shown as its text.
    public void ShowMessage(int n)
    {
        if (messageTextures == null || n < 0 || n >= messageTextures.Length)
        {
            messageText = n.ToString();
            messageVisible = true;
            return;
        }
        messageVisible = true;
        messageIndex = n;
    }

    public void HideMessage()
    {
        messageText = "";
        messageVisible = false;
        messageIndex = -1;
        CancelInvoke("HideMessage");
    }

    public void StartTimer()
    {
        timerStopped = false;
        timerStart = Time.timeSinceLevelLoad;
    }

    public float StopTimer()
    {
        timerStopped = true;
        return elapsedTime;
    }

    public static string TimeToString(float t)
    {
        int seconds = (int)t;
        int minutes = seconds / 60;
        int hundredths = (int)((t * 100) % 100);
        return string.Format(kTimeFormat, minutes, seconds % 60, hundredths);
    }
    // ---- In-level display and pause menu ----

    // Skin 0 is the display's, skin 1 the pause menu's. A level without that skin answers null, which
    // gives the GUI's default skin.
    public GUISkin GetSkin(int i)
    {
        GUISkin[] skins = Settings.IsHighRes() ? skinsHigh : skinsLow;
        return skins != null && i < skins.Length ? skins[i] : null;
    }

    static bool HasPictures(Texture2D[] pictures)
    {
        return pictures != null && pictures.Length > 0;
    }

    // The tens and units pictures of n.
    public Texture2D[] GetDigitTextures(int n)
    {
        Texture2D[] pair = new Texture2D[2];
        GetDigitTextures(n, pair);
        return pair;
    }

    // The same pictures into a pair the caller keeps: the display draws its numbers every GUI pass.
    void GetDigitTextures(int n, Texture2D[] pair)
    {
        n = Mathf.Min(n, kLargestShownNumber);
        Texture2D tens = digits[n / 10], units = digits[n % 10];
        pair[0] = tens;
        pair[1] = units;
    }

    readonly Texture2D[] m_FirstPair = new Texture2D[2], m_SecondPair = new Texture2D[2];

    void DrawGlyph(float x, float y, Texture2D picture)
    {
        GUI.DrawTexture(new Rect(x, y, iconSize, iconSize), picture);
    }

    // Draws "a/b" in digit pictures at the display's top row, glyphs overlapping by half their width
    // and a zero tens digit left out. Answers the left edge of the number when right-aligned (x is then
    // its right end), else the left edge of its last glyph.
    public float DrawNumber(int a, int b, float x, bool rightAligned)
    {
        float s = iconSize, y = 20.0f;
        Texture2D[] first = m_FirstPair, second = m_SecondPair;
        GetDigitTextures(a, first);
        GetDigitTextures(b, second);
        bool firstTensZero = first[0] == digits[0], secondTensZero = second[0] == digits[0];
        if (rightAligned)
        {
            x -= 2.5f * s;
            if (firstTensZero && secondTensZero)
                x += s;
            else if (firstTensZero || secondTensZero)
                x += 0.5f * s;
        }
        float left = x;
        if (!firstTensZero)
        {
            DrawGlyph(x, y, first[0]);
            x += 0.5f * s;
        }
        DrawGlyph(x, y, first[1]);
        x += 0.5f * s;
        DrawGlyph(x, y, digits[10]);
        x += 0.5f * s;
        if (!secondTensZero)
        {
            DrawGlyph(x, y, second[0]);
            x += 0.5f * s;
        }
        DrawGlyph(x, y, second[1]);
        return rightAligned ? left : x;
    }

    // The race clock's eight glyphs: minutes, colon, seconds, colon, hundredths.
    void DrawClock(float t, float y)
    {
        int seconds = (int)t;
        float s = iconSize, centre = Screen.width / 2.0f;
        int glyph = 0;
        Texture2D[] pair = m_FirstPair;
        for (int i = 0; i < 3; i++)
        {
            if (i > 0)
                DrawGlyph(centre + (glyph++ * 0.6f - 2.4f) * s, y, digits[11]);
            int part = i == 0 ? seconds / 60 : i == 1 ? seconds % 60 : (int)((t * 100) % 100);
            GetDigitTextures(part, pair);
            DrawGlyph(centre + (glyph++ * 0.6f - 2.4f) * s, y, pair[0]);
            DrawGlyph(centre + (glyph++ * 0.6f - 2.4f) * s, y, pair[1]);
        }
    }

    // ---- the text message's plate ----

    // A text message stands on a plate, the label's background, fitted to its lines: centred in the
    // strip of messageHeight at the screen's bottom, in the room the label's left and right margins
    // leave between the corner panels, the label's bottom margin above the screen's edge, the label's
    // padding around its lettering. A text that one line of the room cannot hold is broken at its
    // spaces into as few lines as the room allows (BreakLines), so that no word is left alone where a
    // better break exists. Answers the rectangle to draw the label in and the text with its breaks;
    // both are kept until the text, the style or the screen's size changes, so a pass that draws the
    // same message measures nothing.
    public Rect MessagePlate(GUIStyle style, string text, out string shown)
    {
        float W = Screen.width, H = Screen.height;
        if (text == null)
            text = "";
        if (text != m_PlateText || style != m_PlateStyle || W != m_PlateScreen.x || H != m_PlateScreen.y)
        {
            RectOffset margin = style.margin;
            float room = W - margin.horizontal - style.padding.horizontal;
            m_PlateShown = BreakLines(style, text, room);
            Vector2 size = style.CalcSize(new GUIContent(m_PlateShown));
            Rect strip = new Rect(0, H - messageHeight, W, messageHeight);
            float centre = margin.left + (W - margin.horizontal) / 2;
            m_PlateRect = new Rect(Mathf.Round(centre - size.x / 2), strip.yMax - margin.bottom - size.y, size.x, size.y);
            m_PlateText = text;
            m_PlateStyle = style;
            m_PlateScreen = new Vector2(W, H);
        }
        shown = m_PlateShown;
        return m_PlateRect;
    }

    string m_PlateText, m_PlateShown;
    GUIStyle m_PlateStyle;
    Vector2 m_PlateScreen;
    Rect m_PlateRect;

    // The words of the text on as few lines of at most `room` pixels as they fit on (a word wider than
    // that takes a line of its own), broken where it reads best: first leaving the fewest words alone
    // on a line, then breaking after a punctuation mark where it can, then making the widest line as
    // narrow as it can be.
    static string BreakLines(GUIStyle style, string text, float room)
    {
        string[] words = text.Split(' ');
        int n = words.Length;
        float[,] width = new float[n, n]; // of the words i to j on one line
        for (int i = 0; i < n; i++)
            for (int j = i; j < n; j++)
                width[i, j] = style.CalcSize(new GUIContent(string.Join(" ", words, i, j - i + 1))).x -
                              style.padding.horizontal;
        if (width[0, n - 1] <= room)
            return text;
        // best[k, j]: the best way to put the first j words on k lines; from[k, j] its last line's start.
        LineBreaks[,] best = new LineBreaks[n + 1, n + 1];
        int[,] from = new int[n + 1, n + 1];
        best[0, 0] = new LineBreaks();
        for (int k = 1; k <= n; k++)
            for (int j = k; j <= n; j++)
                for (int i = k - 1; i < j; i++)
                {
                    if (best[k - 1, i] == null || (width[i, j - 1] > room && j - i > 1))
                        continue;
                    LineBreaks made = best[k - 1, i].With(j - i == 1, i > 0 && !EndsAPhrase(words[i - 1]),
                                                          width[i, j - 1]);
                    if (best[k, j] == null || made.IsBetterThan(best[k, j]))
                    {
                        best[k, j] = made;
                        from[k, j] = i;
                    }
                }
        int lineCount = 1;
        while (best[lineCount, n] == null)
            lineCount++;
        string[] lines = new string[lineCount];
        for (int k = lineCount, j = n; k > 0; j = from[k, j], k--)
            lines[k - 1] = string.Join(" ", words, from[k, j], j - from[k, j]);
        return string.Join("\n", lines);
    }

    static bool EndsAPhrase(string word)
    {
        return word.Length > 0 && ",;:.!?".IndexOf(word[word.Length - 1]) >= 0;
    }

    // What a way of breaking a text costs, in the order that counts.
    class LineBreaks
    {
        public int aloneWords;   // lines of one word
        public int midPhrase;    // breaks that do not follow a punctuation mark
        public float widestLine;

        public LineBreaks With(bool alone, bool inPhrase, float lineWidth)
        {
            LineBreaks next = new LineBreaks();
            next.aloneWords = aloneWords + (alone ? 1 : 0);
            next.midPhrase = midPhrase + (inPhrase ? 1 : 0);
            next.widestLine = Mathf.Max(widestLine, lineWidth);
            return next;
        }

        public bool IsBetterThan(LineBreaks other)
        {
            if (aloneWords != other.aloneWords)
                return aloneWords < other.aloneWords;
            if (midPhrase != other.midPhrase)
                return midPhrase < other.midPhrase;
            return widestLine < other.widestLine;
        }
    }

    void OnGUI()
    {
        float W = Screen.width, H = Screen.height;
        if (!timerStopped)
            elapsedTime = Time.timeSinceLevelLoad - timerStart;
        // A level scene made without the display's pictures (a test scene) shows no display.
        if (!HasPictures(digits) || !HasPictures(hudIcons))
            return;
        if (paused)
        {
            GUI.skin = MissingParts.SkinOrBuiltIn(GetSkin(1), "pause menu skin", name);
            GUI.Window(1, new Rect(0, 0, W, H), menuPage == 1 ? new GUI.WindowFunction(QuitConfirmation)
                                                              : new GUI.WindowFunction(PausePage), "");
            return;
        }

        float s = iconSize;
        float r = Settings.IsHighRes() ? 64 : 32, m = Settings.IsHighRes() ? 512 : 256;
        // A display skin the data lost is reported once and the GUI's built-in skin stands in.
        GUI.skin = MissingParts.SkinOrBuiltIn(GetSkin(0), "display skin", name);
        GUI.skin.label.alignment = TextAnchor.UpperCentre;
        if (messageVisible)
        {
            if (messageIndex < 0)
            {
                string shown;
                Rect plate = MessagePlate(GUI.skin.label, messageText, out shown);
                GUI.Label(plate, shown);
            }
            else
                GUI.DrawTexture(new Rect(W / 2 - m / 2, H - r, m, r), messageTextures[messageIndex]);
            if (!IsInvoking("HideMessage"))
                InvokeRepeating("HideMessage", 2.0f, 2.0f);
        }
        GUI.skin.label.alignment = TextAnchor.UpperRight;

        GUI.DrawTexture(new Rect(20, 20, s, s), hudIcons[0]);
        DrawNumber(PlayerPrefs.GetInt(PrefKeys.RunStars), starTotal, s + 20, false);

        if (GUI.Button(new Rect(W / 2 - s / 2, 15, 1.5f * s, 1.5f * s), hudIcons[4]))
            Pause();

        float x;
        switch (goalType)
        {
        case GoalTypes.DestroyTargets:
            x = DrawNumber(achievedCount, requiredCount, W - 20, true);
            GUI.DrawTexture(new Rect(x - s, 20, s, s), hudIcons[1]);
            break;
        case GoalTypes.Race:
        case GoalTypes.FinalLevel:
            x = DrawNumber(RaceGate.GetGatesPassed(), requiredCount, W - 20, true);
            GUI.DrawTexture(new Rect(x - s, 20, s, s), hudIcons[2]);
            DrawClock(elapsedTime, H - 2 * r);
            break;
        case GoalTypes.RescueVictims:
            x = DrawNumber(achievedCount, requiredCount, W - 20, true);
            GUI.DrawTexture(new Rect(x - s, 20, s, s), hudIcons[3]);
            break;
        }
    }

    void PlayClick()
    {
        if (Settings.GetAudio() <= 0)
            return;
        AudioSource source = Sound();
        if (source != null)
            source.PlayOneShot(clickSound);
    }

    GUILayoutOption[] MenuButtonSize()
    {
        return new GUILayoutOption[] { GUILayout.Width(BaseScreen.buttonWidth), GUILayout.Height(BaseScreen.buttonHeight),
                                       GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true) };
    }

    void PausePage(int id)
    {
        GUILayout.BeginVertical();
        GUI.skin.label.alignment = TextAnchor.MiddleCentre;
        GUI.skin.label.stretchHeight = false;
        GUILayout.Label(menuTextures[7], MenuButtonSize());
        if (GUILayout.Button(menuTextures[6], MenuButtonSize()))
        {
            Resume();
            PlayClick();
        }
        if (GUILayout.Button(menuTextures[3], MenuButtonSize()))
        {
            menuPage = 1;
            PlayClick();
        }
        GUILayout.EndVertical();
    }

    void QuitConfirmation(int id)
    {
        GUILayoutOption[] size = { GUILayout.Width(BaseScreen.buttonWidth), GUILayout.Height(BaseScreen.buttonHeight),
                                   GUILayout.ExpandWidth(true) };
        GUILayout.BeginVertical();
        GUILayout.FlexibleSpace();
        GUILayout.Label(menuTextures[4], GUILayout.Height(BaseScreen.titleRect.height));
        if (GUILayout.Button(menuTextures[0], size))
        {
            PlayClick();
            Resume();
            Application.LoadLevel(Scenes.MainMenu);
        }
        if (GUILayout.Button(menuTextures[1], size))
        {
            menuPage = 0;
            Resume();
            PlayClick();
        }
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
    }
}
