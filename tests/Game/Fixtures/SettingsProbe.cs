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

    // Each saved number stored outside its range, read twice through Settings; then values in range, an
    // absent group, and a counter counted on from the largest int.
    public static string ClampedReads()
    {
        PlayerPrefs.SetInt(PrefKeys.LastLevel, int.MaxValue);
        PlayerPrefs.SetInt(PrefKeys.Progression, -7);
        PlayerPrefs.SetInt("audio", 5);
        PlayerPrefs.SetInt("sensitivity", -1);
        PlayerPrefs.SetInt(PrefKeys.LevelMenu, 99);
        PlayerPrefs.SetInt(PrefKeys.ReturnScene, 3);
        PlayerPrefs.SetInt("level1_rating", 9);
        PlayerPrefs.SetInt("levelbest1_landingPoints", int.MaxValue);
        PlayerPrefs.SetInt("level1_stars", -3);
        PlayerPrefs.SetFloat("levelbest1_time", -2.5f);
        PlayerPrefs.SetString("level2_time", "1e999");
        PlayerPrefs.SetFloat("levelbest1_starShare", 1.5f);
        PlayerPrefs.SetInt(PrefKeys.RunStars, int.MaxValue);
        string text = "";
        for (int pass = 0; pass < 2; pass++)
            text += "last " + Settings.GetLastLevel() + " group " + Settings.GetUnlockedGroup() + " audio " +
                    Settings.GetAudio() + " sensitivity " + Settings.GetSenstivivity() + " menu " +
                    Settings.GetLevelMenuLevel() + " return " + Settings.GetReturnScene() + " rating " +
                    Settings.GetStat(1, StatNames.Rating) + " points " + Settings.GetBestStat(1, StatNames.LandingPoints) +
                    " stars " + Settings.GetStat(1, StatNames.Stars) + " time " +
                    Settings.GetBestFloatStat(1, StatNames.Time) + " " + Settings.GetFloatStat(2, StatNames.Time) +
                    " share " + Settings.GetBestFloatStat(1, StatNames.StarShare) + "; ";
        Settings.CountUp(PrefKeys.RunStars);
        text += "counted " + PlayerPrefs.GetInt(PrefKeys.RunStars);
        PlayerPrefs.SetInt(PrefKeys.LastLevel, 20);
        PlayerPrefs.SetInt("audio", 0);
        PlayerPrefs.DeleteKey(PrefKeys.Progression);
        text += "; in range " + Settings.GetLastLevel() + " " + Settings.GetAudio() + " absent " +
                Settings.GetUnlockedGroup();
        return text;
    }

    // With a store that cannot be written: a level's statistics, an achievement, the sound, a counter and
    // the last level are stored without an exception, and read back as stored for the rest of the run.
    public static string UnwritableSaves()
    {
        Settings.currentScene = 10;
        Settings.StoreLevelStats(1, 3, 0, 0, 50, 6.5f, 3, 1.0f);
        Settings.StoreAchievement(3);
        Settings.SetAudio(1);
        Settings.CountUp(PrefKeys.RunStars);
        Settings.CountUp(PrefKeys.RunStars);
        Settings.Save(PrefKeys.LastLevel, 1);
        Settings.currentScene = 8;
        return "points " + Settings.GetStat(1, StatNames.LandingPoints) + " time " +
               Settings.GetBestFloatStat(1, StatNames.Time) + " achievement " + Settings.GetAchievement(3) +
               " audio " + Settings.GetAudio() + " stars " + Settings.GetCount(PrefKeys.RunStars) + " last " +
               Settings.GetLastLevel();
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
