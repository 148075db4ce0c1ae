using QueltEngine;

// One level of the level table.
public class LevelData
{
    public string name;
    public int levelNumber;
    public int goalType; // GoalTypes
    public int group;    // 1..3: playable once the saved progression reaches it
    public int ammo;     // bombs or bullets at spawn
    public int pictureIndex;
    public float goldTime;
    public float silverTime;

    public LevelData()
    {
        levelNumber = -1;
        goalType = -1;
        group = -1;
    }

    public LevelData(int levelNumber, string name, int goalType, int group, int ammo, int pictureIndex)
    {
        this.levelNumber = levelNumber;
        this.name = name;
        this.goalType = goalType;
        this.group = group;
        this.ammo = ammo;
        this.pictureIndex = pictureIndex;
    }

    public LevelData(int levelNumber, string name, int goalType, int group, int ammo, int pictureIndex,
                     float goldTime, float silverTime)
        : this(levelNumber, name, goalType, group, ammo, pictureIndex)
    {
        this.goldTime = goldTime;
        this.silverTime = silverTime;
    }
}

// One achievement of the achievement table; `earned` is filled by the achievements screen.
public class AchievementData
{
    public int id;
    public string title = "";
    public string text;
    public bool earned;

    public AchievementData() {}

    public AchievementData(int id, string title, string text)
    {
        this.id = id;
        this.title = title;
        this.text = text;
    }
}

// Scene indices of the build.
public class Scenes
{
    public const int MainMenu = 0;
    public const int LevelMenu = 1;
    public const int Instructions = 2;
    public const int Settings = 3;
    public const int Credits = 4;
    public const int LevelSelection = 5;
    public const int Death = 6;
    public const int Result = 7;
    public const int Achievements = 8;
    public const int Intro = 9;

    // The distance between a level number and its scene index.
    public static int Offset()
    {
        return 9;
    }
}

// The craft's causes of death, as the death screen tells them apart.
public class CausesOfDeath
{
    public const int None = 0;
    public const int FuelRanOut = 1;
    public const int Crashed = 2;
    public const int TouchedDownTooFast = 3;
    public const int TouchedDownTilted = 4;
    public const int Other = 5;
    public const int OutOfBombs = 7;
}

// The crossing directions a race gate asks for.
public class RaceDirection
{
    public const int Up = 2;
    public const int Down = -2;
    public const int Right = 1;
    public const int Left = -1;
}

// What a collectable gives.
public class PickUpTypes
{
    public const int Star = 0;
    public const int Fuel = 1;
    public const int Ammo = 2;
}

// What the craft releases on a left-half tap.
public class AmmoTypes
{
    public const int Bomb = 0;
    public const int Bullet = 1;
}

// The goals of the level table.
public class GoalTypes
{
    public const int Land = 1;
    public const int DestroyTargets = 2;
    public const int RescueVictims = 3;
    public const int Race = 4;
    public const int FinalLevel = 5;
}

// The names of a level's saved statistics.
public class StatNames
{
    public const string Stars = "stars";
    public const string GoalCount = "goals";
    public const string GoalCount2 = "goalsDone";
    public const string LandingPoints = "landingPoints";
    public const string Rating = "rating";
    public const string Time = "time";
    public const string StarShare = "starShare";
}

// The tags the game's objects carry.
public class Tags
{
    public const string Spawn = "Respawn";
    public const string Pilot = "Pilot";
    public const string Crash = "Crash";
    public const string Debris = "Debris";
    public const string Launch = "Launch";
    public const string Gate = "Gate";
    public const string Craft = "Player";
    public const string Bomb = "Bomb";
    public const string SelfDestruct = "SelfDestruct";   // bombs pass through what carries it
    public const string Victim = "Victim";
    public const string Collectable = "Collectable";     // stars: bombs fly through them
    public const string Zone = "Zone";                   // rescue zones and other triggers bombs fly through

    // The game's own tags (the others are the engine's) in the tag manager's order, which numbers them
    // from 20000; the build reads this list from the compiled assembly (Assets/make_project.py).
    public static readonly string[] ownTags = {
        Pilot, Crash, Debris, Launch, Gate, Bomb, SelfDestruct, Victim, Collectable, Zone
    };
}

// Preference keys that several screens share besides the statistics (Settings reads each in its range).
public class PrefKeys
{
    public const string RunStars = "runStars";       // stars collected in the current run
    public const string ReturnScene = "returnScene"; // the level scene to return to after a landing
    public const string LastLevel = "lastLevel";     // the level played last
    public const string Progression = "levelGroup";  // the highest level group reached
    public const string Audio = "audio";             // the sound setting (the key of Settings.SetAudio)
    public const string LevelMenu = "levelMenu";     // the level the level selection clamped to last
    public const string GameFinished = "gameFinished"; // 1 once the end of the game has been shown
}

// The game's shared static knowledge: the level and achievement tables, the scene being played, and
// every access to the saved statistics, bests, achievements and settings.
public class Settings
{
    public static bool playerDead;
    public static int currentScene;
    public static int deviceGeneration;
    public static LevelData[] levels;
    public static AchievementData[] achievements;
    public static string keyPrefix;

    const string kSeparator = "_";
    const string kBestMarker = "best";
    const string kAchievementPrefix = "achievement";
    const string kNewMarker = "_new";
    const string kAudioKey = "audio";
    const string kSensitivityKey = "sensitivity";
    const string kReplayKey = "replays";

    static Settings()
    {
        playerDead = false;
        currentScene = 8;
        deviceGeneration = 0;
        // The one place of each level's goal, group, supplies and time marks, and of how many levels
        // the game has (LevelCount): the build reads this table from the compiled assembly for the
        // level scenes and their goals (Assets/make_project.py). Entry i describes level i.
        levels = new LevelData[] {
            new LevelData(),
            new LevelData(levelNumber: 1, name: "First Flight", goalType: GoalTypes.Land,
                          group: 1, ammo: 0, pictureIndex: 0, goldTime: 8.0f, silverTime: 8.0f),
            new LevelData(levelNumber: 2, name: "Over the Ridge", goalType: GoalTypes.Land,
                          group: 1, ammo: 0, pictureIndex: 0, goldTime: 7.0f, silverTime: 12.0f),
            new LevelData(levelNumber: 3, name: "Narrow Landing", goalType: GoalTypes.Land,
                          group: 1, ammo: 0, pictureIndex: 0, goldTime: 8.8f, silverTime: 10.92f),
            new LevelData(levelNumber: 4, name: "Gate Run", goalType: GoalTypes.Race,
                          group: 1, ammo: 0, pictureIndex: 0, goldTime: 21.1f, silverTime: 26.1f),
            new LevelData(levelNumber: 5, name: "Target Practice", goalType: GoalTypes.DestroyTargets,
                          group: 2, ammo: 10, pictureIndex: 1, goldTime: 20.1f, silverTime: 24.0f),
            new LevelData(levelNumber: 6, name: "Bunker Row", goalType: GoalTypes.DestroyTargets,
                          group: 2, ammo: 10, pictureIndex: 1, goldTime: 14.9f, silverTime: 18.1f),
            new LevelData(levelNumber: 7, name: "Valley Strike", goalType: GoalTypes.DestroyTargets,
                          group: 2, ammo: 10, pictureIndex: 1, goldTime: 27.0f, silverTime: 30.0f),
            new LevelData(levelNumber: 8, name: "Canyon Gates", goalType: GoalTypes.Race,
                          group: 2, ammo: 0, pictureIndex: 1, goldTime: 36.2f, silverTime: 50.0f),
            new LevelData(levelNumber: 9, name: "First Rescue", goalType: GoalTypes.RescueVictims,
                          group: 2, ammo: 10, pictureIndex: 2, goldTime: 14.2f, silverTime: 22.9f),
            new LevelData(levelNumber: 10, name: "Flood Plain", goalType: GoalTypes.RescueVictims,
                          group: 2, ammo: 10, pictureIndex: 2, goldTime: 27.0f, silverTime: 40.0f),
            new LevelData(levelNumber: 11, name: "Stranded", goalType: GoalTypes.RescueVictims,
                          group: 2, ammo: 10, pictureIndex: 2, goldTime: 34.0f, silverTime: 41.0f),
            new LevelData(levelNumber: 12, name: "Long Course", goalType: GoalTypes.Race,
                          group: 2, ammo: 0, pictureIndex: 2, goldTime: 52.0f, silverTime: 13.0f),
            new LevelData(levelNumber: 13, name: "Night Raid", goalType: GoalTypes.DestroyTargets,
                          group: 3, ammo: 10, pictureIndex: 4, goldTime: 14.0f, silverTime: 29.0f),
            new LevelData(levelNumber: 14, name: "Fortress", goalType: GoalTypes.DestroyTargets,
                          group: 3, ammo: 10, pictureIndex: 4, goldTime: 28.0f, silverTime: 41.0f),
            new LevelData(levelNumber: 15, name: "Last Stand", goalType: GoalTypes.DestroyTargets,
                          group: 3, ammo: 10, pictureIndex: 4, goldTime: 40.0f, silverTime: 60.0f),
            new LevelData(levelNumber: 16, name: "Cave Gates", goalType: GoalTypes.Race,
                          group: 3, ammo: 0, pictureIndex: 4, goldTime: 35.0f, silverTime: 40.0f),
            new LevelData(levelNumber: 17, name: "High Water", goalType: GoalTypes.RescueVictims,
                          group: 3, ammo: 6, pictureIndex: 3, goldTime: 23.0f, silverTime: 28.0f),
            new LevelData(levelNumber: 18, name: "Island Hop", goalType: GoalTypes.RescueVictims,
                          group: 3, ammo: 8, pictureIndex: 3, goldTime: 26.0f, silverTime: 30.0f),
            new LevelData(levelNumber: 19, name: "Deep Rescue", goalType: GoalTypes.RescueVictims,
                          group: 3, ammo: 8, pictureIndex: 3, goldTime: 23.0f, silverTime: 29.0f),
            new LevelData(levelNumber: 20, name: "Grand Tour", goalType: GoalTypes.Race,
                          group: 3, ammo: 0, pictureIndex: 3, goldTime: 50.0f, silverTime: 120.0f),
            new LevelData(levelNumber: 21, name: "Weightless", goalType: GoalTypes.FinalLevel,
                          group: 3, ammo: 0, pictureIndex: 5),
        };
        achievements = new AchievementData[] {
            new AchievementData(),
            new AchievementData(1, "Explorer", "Found the hidden cave."),
            new AchievementData(2, "Sightseer", "Flew over the summit."),
            new AchievementData(3, "Bullseye Landing", "Landed in the centre of the pad."),
            new AchievementData(4, "Hat Trick", "Three centre hits in a row."),
            new AchievementData(5, "Daredevil", "Flew under the bridge."),
            new AchievementData(6, "Deep Diver", "Touched the floor of the crater."),
            new AchievementData(7, "Sharpshooter", "Hit a target dead centre."),
            new AchievementData(8, "Perfect Run", "Every star, a centre landing and a gold time."),
        };
        keyPrefix = "level";
    }

    // The ranges of the saved numbers beside the level table's (level numbers, groups, scenes).
    const int kMaxCount = 1000000;   // stars, goals, replays: far above any level's, far below overflow
    const int kBestRating = 3;       // ratings 1..3, 0 for none yet
    const int kBestLandingPoints = 50;
    const float kMaxTime = 86400.0f; // seconds: a day, longer than any run; 0 for none yet
    const int kHighestSensitivity = 3; // 1..3, 0 for none yet
    static readonly System.Collections.Hashtable s_ClampedKeys = new System.Collections.Hashtable();
    static bool s_NotSavedReported;

    // The number of levels: the table's entries after the default record at 0.
    public static int LevelCount()
    {
        return levels.Length - 1;
    }

    // The number of level groups: the highest group of the level table.
    public static int GroupCount()
    {
        int highest = 1;
        for (int i = 1; i < levels.Length; i++)
            if (levels[i].group > highest)
                highest = levels[i].group;
        return highest;
    }

    // Every saved number the game reads comes through these two: an absent key reads 0; a stored value
    // outside its range (damaged or edited data) is clamped into it, with one line for the key in a run.
    public static int ReadInt(string key, int min, int max)
    {
        if (!PlayerPrefs.HasKey(key))
            return 0;
        int value = PlayerPrefs.GetInt(key);
        if (value >= min && value <= max)
            return value;
        int used = value < min ? min : max;
        ReportClamped(key, value.ToString(), min + ".." + max, used.ToString());
        return used;
    }

    public static float ReadFloat(string key, float min, float max)
    {
        if (!PlayerPrefs.HasKey(key))
            return 0.0f;
        float value = PlayerPrefs.GetFloat(key);
        if (value >= min && value <= max)
            return value;
        // Not a number falls below the range.
        float used = value > max ? max : min;
        ReportClamped(key, value.ToString(), min + ".." + max, used.ToString());
        return used;
    }

    static void ReportClamped(string key, string value, string range, string used)
    {
        if (s_ClampedKeys.ContainsKey(key))
            return;
        s_ClampedKeys[key] = true;
        Debug.LogWarning("Saved value " + key + " " + value + " is outside its range " + range + ": " + used +
                         " is used");
    }

    // Every value the game saves goes through these two. When the player cannot write its preferences
    // (the engine says why), the value is kept for the run: the game plays on, with one line in a run.
    public static void Save(string key, int value)
    {
        try
        {
            PlayerPrefs.SetInt(key, value);
        }
        catch (PlayerPrefsException)
        {
            ReportNotSaved();
        }
    }

    public static void Save(string key, float value)
    {
        try
        {
            PlayerPrefs.SetFloat(key, value);
        }
        catch (PlayerPrefsException)
        {
            ReportNotSaved();
        }
    }

    static void ReportNotSaved()
    {
        if (s_NotSavedReported)
            return;
        s_NotSavedReported = true;
        Debug.LogWarning("The game's progress could not be saved: the game plays on and keeps it until it quits");
    }

    // The last level finished, 0..the level count (0: none yet).
    public static int GetLastLevel()
    {
        return ReadInt(PrefKeys.LastLevel, 0, LevelCount());
    }

    // The level-group progression, 1..the group count; 0 when it was never stored.
    public static int GetUnlockedGroup()
    {
        return ReadInt(PrefKeys.Progression, 1, GroupCount());
    }

    // The level the level selection clamped to last, a level number (0 when never stored).
    public static int GetLevelMenuLevel()
    {
        return ReadInt(PrefKeys.LevelMenu, 1, LevelCount());
    }

    // The scene of the level finished last (0 when never stored).
    public static int GetReturnScene()
    {
        return ReadInt(PrefKeys.ReturnScene, 1 + Scenes.Offset(), LevelCount() + Scenes.Offset());
    }

    // A counter (the run's stars, a trigger's counter), 0..a million.
    public static int GetCount(string key)
    {
        return ReadInt(key, 0, kMaxCount);
    }

    public static void CountUp(string key)
    {
        Save(key, GetCount(key) + 1);
    }

    public static int GetLevel()
    {
        return currentScene - 9;
    }

    // The current level number; a scene below the first level's counts as level 1.
    public static int GetCurrentIndex()
    {
        if (currentScene < 10)
            currentScene = 10;
        return currentScene - 9;
    }

    public static LevelData GetCurrentLevelData()
    {
        return levels[GetCurrentIndex()];
    }

    // Generations 2 to 6 are the low-resolution devices; 0 (not known) is read again on every call.
    public static bool IsHighRes()
    {
        if (deviceGeneration == 0)
            deviceGeneration = (int)iPhoneSettings.generation;
        switch (deviceGeneration)
        {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            return false;
        default:
            return true;
        }
    }

    static string StatKey(int level, string name)
    {
        return keyPrefix + level + kSeparator + name;
    }

    static string BestKey(int level, string name)
    {
        return keyPrefix + kBestMarker + level + kSeparator + name;
    }

    static string AchievementKey(int n)
    {
        return kAchievementPrefix + n;
    }

    // The largest value of an int statistic: the best rating and landing points, else a count.
    static int StatMax(string name)
    {
        if (name == StatNames.Rating)
            return kBestRating;
        if (name == StatNames.LandingPoints)
            return kBestLandingPoints;
        return kMaxCount;
    }

    // The largest value of a float statistic: the whole share of stars, else a time.
    static float FloatStatMax(string name)
    {
        return name == StatNames.StarShare ? 1.0f : kMaxTime;
    }

    public static int GetStat(int level, string name)
    {
        return ReadInt(StatKey(level, name), 0, StatMax(name));
    }

    public static int GetStat(string name)
    {
        return GetStat(GetCurrentIndex(), name);
    }

    public static float GetFloatStat(int level, string name)
    {
        return ReadFloat(StatKey(level, name), 0.0f, FloatStatMax(name));
    }

    public static float GetFloatStat(string name)
    {
        return GetFloatStat(GetCurrentIndex(), name);
    }

    public static int GetBestStat(int level, string name)
    {
        return ReadInt(BestKey(level, name), 0, StatMax(name));
    }

    public static int GetBestStat(string name)
    {
        return GetBestStat(GetCurrentIndex(), name);
    }

    public static float GetBestFloatStat(int level, string name)
    {
        return ReadFloat(BestKey(level, name), 0.0f, FloatStatMax(name));
    }

    public static float GetBestFloatStat(string name)
    {
        return GetBestFloatStat(GetCurrentIndex(), name);
    }

    // Higher is better; a rating stored over a positive one of the current level counts a replay.
    public static void StoreStat(int level, string name, int value)
    {
        if (GetBestStat(level, name) < value)
            Save(BestKey(level, name), value);
        if (name == StatNames.Rating && GetStat(name) > 0)
            CountUp(kReplayKey);
        Save(StatKey(level, name), value);
    }

    // Higher is better, except the time: its best is the lowest time above 0 (0: none yet).
    public static void StoreStat(int level, string name, float value)
    {
        Save(StatKey(level, name), value);
        float best = GetBestFloatStat(level, name);
        if (name == StatNames.Time)
        {
            if (value > 0.0f && (best <= 0.0f || value < best))
                Save(BestKey(level, name), value);
        }
        else if (best < value)
            Save(BestKey(level, name), value);
    }

    public static void StoreLevelStats(int level, int stars, int goalCount, int goalCount2, int landingPoints,
                                       float time, int rating, float starShare)
    {
        StoreStat(level, StatNames.Stars, stars);
        StoreStat(level, StatNames.GoalCount, goalCount);
        StoreStat(level, StatNames.GoalCount2, goalCount2);
        StoreStat(level, StatNames.LandingPoints, landingPoints);
        StoreStat(level, StatNames.Rating, rating);
        StoreStat(level, StatNames.Time, time);
        StoreStat(level, StatNames.StarShare, starShare);
    }

    public static void StoreAchievement(int n)
    {
        string key = AchievementKey(n);
        if (PlayerPrefs.HasKey(key))
            return;
        Debug.Log("Achievement earned: " + n);
        Save(key, 1);
        Save(key + kNewMarker, 1);
    }

    public static bool IsNewAchievement(int n) { return PlayerPrefs.HasKey(AchievementKey(n) + kNewMarker); }

    public static bool GetAchievement(int n)
    {
        return PlayerPrefs.HasKey(AchievementKey(n));
    }

    // Removes the new markers; with alsoEarned, the achievements that still carried one are unearned.
    public static void ClearNewAchievements(bool alsoEarned)
    {
        for (int n = 1; n <= achievements.Length; n++)
        {
            string key = AchievementKey(n);
            if (!PlayerPrefs.HasKey(key + kNewMarker))
                continue;
            PlayerPrefs.DeleteKey(key + kNewMarker);
            if (alsoEarned)
                PlayerPrefs.DeleteKey(key);
        }
    }

    public static void ResetGame()
    {
        PlayerPrefs.DeleteAll();
    }

    public static void SetAudio(int value)
    {
        Save(kAudioKey, value);
    }

    // 0 off, 1 on.
    public static int GetAudio()
    {
        return ReadInt(kAudioKey, 0, 1);
    }

    public static void SetSensitivity(int value)
    {
        Save(kSensitivityKey, value);
    }

    public static int GetSenstivivity()
    {
        return ReadInt(kSensitivityKey, 0, kHighestSensitivity);
    }
}
