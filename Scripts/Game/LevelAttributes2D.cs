using QueltEngine;

// The level's single point of reference: its playing area walled in by invisible colliders, its goal
// and supplies from the level table, the counts of goal objects, gravity, music, the level timer,
// pausing, and the message the in-level display shows.
public class LevelAttributes2D : MonoBehaviour
{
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
    public int startFuel = 300;
    public float fuelBurnRate = 12.0f;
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

    // Format of the race clock and the result times: minutes, seconds, hundredths.
    const string kTimeFormat = "{0:00}:{1:00}.{2:00}";

    public static LevelAttributes2D GetInstance()
    {
        if (instance == null)
        {
            instance = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
            if (instance == null)
                Debug.LogError("This scene has no level attributes");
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
            audio.clip = musicClips[index];
            audio.loop = true;
            audio.Play();
        }
        if (gameController == null)
            gameController = (GameController)Object.FindObjectOfType(typeof(GameController));

        LevelData level = Settings.GetCurrentLevelData();
        goalType = level.goalType;
        levelNumber = level.levelNumber;
        ammo = level.ammo;

        Physics.gravity = goalTypeStatic == GoalTypes.FinalLevel ? new Vector3(0, -3, 0) : new Vector3(0, -9.81f, 0);
        PlayerPrefs.SetInt(PrefKeys.RunStars, 0);
        starTotal = Object.FindSceneObjectsOfType(typeof(Star)).Length;

        switch (goalType)
        {
        case GoalTypes.DestroyTargets:
            requiredCount = Object.FindSceneObjectsOfType(typeof(BombTarget)).Length;
            gameController.showWeaponPanel = true;
            break;
        case GoalTypes.Race:
        case GoalTypes.FinalLevel:
            requiredCount = Object.FindSceneObjectsOfType(typeof(RaceGate)).Length;
            break;
        case GoalTypes.RescueVictims:
            requiredCount = Object.FindSceneObjectsOfType(typeof(Victim)).Length;
            gameController.showWeaponPanel = true;
            break;
        }

        if (levelPrefab != null)
            Object.Instantiate(levelPrefab, Vector3.zero, Quaternion.identity);
    }

    void Start()
    {
        BuildBoundaries();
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
        if (Settings.GetAudio() > 0)
            audio.PlayOneShot(clickSound);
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
}
