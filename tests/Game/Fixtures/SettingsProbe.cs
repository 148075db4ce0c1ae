using System;
using QueltEngine;

namespace QueltGameTest
{
// Drives the game's settings on the real runtime; each method answers what it saw as one line.
public static class SettingsProbe
{
    static string Level(LevelData l)
    {
        return l.levelNumber + "/" + (l.name == null ? "null" : "named") + "/" + l.goalType + "/" + l.group + "/" +
               l.ammo + "/" + l.pictureIndex + "/" + l.goldTime + "/" + l.silverTime;
    }

    public static string Tables()
    {
        string text = "levels " + Settings.levels.Length + " achievements " + Settings.achievements.Length + ";";
        foreach (int i in new int[] { 0, 1, 2, 3, 4, 12, 17, 21 })
            text += " " + Level(Settings.levels[i]);
        bool numbered = true, named = true;
        for (int i = 1; i < Settings.levels.Length; i++)
        {
            numbered &= Settings.levels[i].levelNumber == i;
            named &= !string.IsNullOrEmpty(Settings.levels[i].name);
        }
        bool achievementsNumbered = Settings.achievements[0].id == 0 && Settings.achievements[0].title == "";
        for (int i = 1; i < Settings.achievements.Length; i++)
            achievementsNumbered &= Settings.achievements[i].id == i && Settings.achievements[i].title != "" &&
                                    !Settings.achievements[i].earned;
        return text + "; numbered " + numbered + " named " + named + " achievements " + achievementsNumbered +
               "; offset " + Scenes.Offset();
    }

    public static string SceneIndex()
    {
        Settings.currentScene = 8;
        string text = "level " + Settings.GetLevel();
        text += " index " + Settings.GetCurrentIndex() + " scene " + Settings.currentScene;
        Settings.currentScene = 12;
        text += "; level 3 gold " + Settings.GetCurrentLevelData().goldTime;
        Settings.currentScene = 30;
        text += "; scene 30 is level " + Settings.GetCurrentLevelData().levelNumber;
        Settings.currentScene = 31;
        try
        {
            Settings.GetCurrentLevelData();
            text += "; scene 31 no error";
        }
        catch (Exception e)
        {
            text += "; scene 31 " + e.GetType().Name;
        }
        Settings.currentScene = 8;
        return text;
    }

    public static string HighRes()
    {
        Settings.deviceGeneration = 0;
        string text = "desktop " + Settings.IsHighRes() + " kept " + Settings.deviceGeneration + ";";
        for (int g = 1; g <= 8; g++)
        {
            Settings.deviceGeneration = g;
            text += " " + g + ":" + Settings.IsHighRes();
        }
        Settings.deviceGeneration = 0;
        return text;
    }

    // Level 1 is the current level (scene 10).
    public static string IntAndFloatStats()
    {
        Settings.currentScene = 10;
        string lp = StatNames.LandingPoints;
        Settings.StoreStat(1, lp, 20);
        Settings.StoreStat(1, lp, 10);
        string text = "points " + Settings.GetStat(1, lp) + " best " + Settings.GetBestStat(1, lp);

        string rating = StatNames.Rating;
        Settings.StoreStat(1, rating, 2);
        text += "; replays " + PlayerPrefs.GetInt("replays");
        Settings.StoreStat(1, rating, 3);
        text += " " + PlayerPrefs.GetInt("replays");
        Settings.StoreStat(1, rating, 1);
        text += " " + PlayerPrefs.GetInt("replays") + " rating " + Settings.GetStat(rating) + " best " +
                Settings.GetBestStat(rating);

        string share = StatNames.StarShare;
        Settings.StoreStat(1, share, 0.5f);
        Settings.StoreStat(1, share, 0.25f);
        text += "; share " + Settings.GetFloatStat(share) + " best " + Settings.GetBestFloatStat(1, share);

        string time = StatNames.Time;
        text += "; time best before " + Settings.GetBestFloatStat(time);
        foreach (float t in new float[] { 9.5f, 8.25f, 12.0f, 0.0f })
        {
            Settings.StoreStat(1, time, t);
            text += " " + t + "->" + Settings.GetFloatStat(1, time) + "/" + Settings.GetBestFloatStat(1, time);
        }
        text += "; level 2 untouched " + Settings.GetStat(2, lp) + " " + Settings.GetBestFloatStat(2, time);
        return text;
    }

    public static string LevelStats()
    {
        Settings.currentScene = 11;
        Settings.StoreLevelStats(2, 3, 1, 2, 50, 7.5f, 3, 0.75f);
        Settings.StoreLevelStats(2, 1, 0, 0, 10, 9.0f, 1, 0.25f);
        Settings.currentScene = 8;
        return "stars " + Settings.GetStat(2, StatNames.Stars) + "/" + Settings.GetBestStat(2, StatNames.Stars) +
               " goals " + Settings.GetStat(2, StatNames.GoalCount) + "/" + Settings.GetStat(2, StatNames.GoalCount2) +
               " best " + Settings.GetBestStat(2, StatNames.GoalCount2) + " points " +
               Settings.GetStat(2, StatNames.LandingPoints) + "/" + Settings.GetBestStat(2, StatNames.LandingPoints) +
               " rating " + Settings.GetStat(2, StatNames.Rating) + "/" + Settings.GetBestStat(2, StatNames.Rating) +
               " time " + Settings.GetFloatStat(2, StatNames.Time) + "/" + Settings.GetBestFloatStat(2, StatNames.Time) +
               " share " + Settings.GetFloatStat(2, StatNames.StarShare) + "/" +
               Settings.GetBestFloatStat(2, StatNames.StarShare) + " replays " + PlayerPrefs.GetInt("replays");
    }

    static string Earned()
    {
        string text = "";
        for (int n = 1; n <= 8; n++)
            text += Settings.GetAchievement(n) ? "1" : "0";
        return text;
    }

    // 3 and 8 new, 7 earned earlier with its marker cleared.
    public static string Achievements()
    {
        Settings.StoreAchievement(7);
        Settings.ClearNewAchievements(false);
        string text = "after keep " + Earned();
        Settings.StoreAchievement(7);
        Settings.StoreAchievement(3);
        Settings.StoreAchievement(8);
        Settings.StoreAchievement(3);
        text += "; earned " + Earned();
        Settings.ClearNewAchievements(true);
        text += "; after clear " + Earned();
        return text;
    }

    public static string SettingsAndReset()
    {
        string text = "audio " + Settings.GetAudio() + " sensitivity " + Settings.GetSenstivivity();
        Settings.SetAudio(1);
        Settings.SetSensitivity(3);
        Settings.StoreStat(4, StatNames.Time, 20.0f);
        Settings.StoreAchievement(1);
        text += "; set " + Settings.GetAudio() + " " + Settings.GetSenstivivity();
        Settings.ResetGame();
        return text + "; reset " + Settings.GetAudio() + " " + Settings.GetSenstivivity() + " " +
               Settings.GetFloatStat(4, StatNames.Time) + " " + Settings.GetBestFloatStat(4, StatNames.Time) + " " +
               Settings.GetAchievement(1);
    }
}
}
