using System;
using QueltEngine;

namespace QueltGameTest
{
// Drives the level selection, result, death, settings and achievements screens on the real runtime:
// each screen is added to a game object of its own (so the engine sends its Awake) beside a
// MenuBaseAssets with an audio source, and the steps that need no GUI pass are called directly. Each
// method answers what it saw as one line and leaves the preferences for the test to read back.
public static class ResultProbes
{
    static GameObject s_Holder;

    // A fresh holder with the shared assets, then the screen; the screen's Awake runs on adding it.
    static T AddScreen<T>() where T : BaseScreen
    {
        Clear();
        s_Holder = new GameObject("screen", typeof(AudioSource));
        MenuBaseAssets assets = (MenuBaseAssets)s_Holder.AddComponent(typeof(MenuBaseAssets));
        assets.sounds = new AudioClip[3];
        return (T)s_Holder.AddComponent(typeof(T));
    }

    static void Clear()
    {
        if (s_Holder != null)
            QueltEngine.Object.DestroyImmediate(s_Holder);
        s_Holder = null;
    }

    // Ends a probe: no screen left, and the scene back at its start-up value.
    static string Finish(string text)
    {
        Clear();
        Settings.currentScene = 8;
        return text;
    }

    static void TimeLevels(int first, int last)
    {
        for (int level = first; level <= last; level++)
            Settings.StoreStat(level, StatNames.Time, 30.0f);
    }

    static string Earned()
    {
        string text = "";
        for (int i = 1; i <= 8; i++)
            text += Settings.GetAchievement(i) ? (Settings.IsNewAchievement(i) ? "N" : "1") : "0";
        return text;
    }

    // The level the screen opens on, by the stored last level (none, or a value), and the group value.
    public static string SelectLevelStart()
    {
        string text = "";
        foreach (int last in new int[] { int.MinValue, 0, -3, 1, 4, 20, 21, 30 })
        {
            PlayerPrefs.DeleteAll();
            if (last != int.MinValue)
                PlayerPrefs.SetInt(PrefKeys.LastLevel, last);
            SelectLevel screen = AddScreen<SelectLevel>();
            text += (last == int.MinValue ? "none" : last.ToString()) + ":" + screen.selectedLevel + " ";
        }
        PlayerPrefs.DeleteAll();
        SelectLevel fresh = AddScreen<SelectLevel>();
        text += "; no group key: " + fresh.unlockedGroup + " stored " + PlayerPrefs.HasKey(PrefKeys.Progression) +
                " " + PlayerPrefs.GetInt(PrefKeys.Progression);
        PlayerPrefs.SetInt(PrefKeys.Progression, 3);
        text += "; group 3: " + AddScreen<SelectLevel>().unlockedGroup;
        return Finish(text);
    }

    // Previous and next from the given level, with the level shown and the level-menu key afterwards.
    public static string SelectLevelStepping()
    {
        string text = "";
        string[] steps = { "1 prev", "2 prev", "20 next", "21 next", "5 next" };
        foreach (string step in steps)
        {
            PlayerPrefs.DeleteAll();
            SelectLevel screen = AddScreen<SelectLevel>();
            string[] parts = step.Split(' ');
            screen.selectedLevel = int.Parse(parts[0]);
            if (parts[1] == "prev")
                screen.Previous();
            else
                screen.Next();
            text += step + "->" + screen.selectedLevel + " key " +
                    (PlayerPrefs.HasKey(PrefKeys.LevelMenu) ? PlayerPrefs.GetInt(PrefKeys.LevelMenu).ToString() : "-") +
                    "; ";
        }
        return Finish(text);
    }

    // Which levels are locked under each group value, and whether play starts them; "built 1-3" is the
    // third group with only levels 1 to 3 built (the others locked as not built yet).
    public static string SelectLevelLocks()
    {
        string text = "";
        foreach (int group in new int[] { 1, 2, 3, 4 })
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt(PrefKeys.Progression, group == 4 ? 3 : group);
            SelectLevel screen = AddScreen<SelectLevel>();
            if (group == 4)
                screen.builtLevels = new int[] { 1, 2, 3 };
            text += group == 4 ? "built 1-3:" : "group " + group + ":";
            foreach (int level in new int[] { 1, 4, 5, 12, 13, 21 })
            {
                screen.selectedLevel = level;
                screen.chosenLevel = 0;
                screen.Play();
                text += " " + level + (screen.IsLocked(level) ? "L" : "") + "=" + screen.chosenLevel;
            }
            text += "; ";
        }
        return Finish(text);
    }

    // The result screen's arrival for one prepared case: the level finished (scene), its run, achievements
    // already earned (seen: marker cleared) and new, and the stored group value.
    static string Arrive(int level, float share, float time, int points, int[] seen, int[] fresh, int group)
    {
        PlayerPrefs.DeleteAll();
        foreach (int n in seen)
            Settings.StoreAchievement(n);
        Settings.ClearNewAchievements(false);
        foreach (int n in fresh)
            Settings.StoreAchievement(n);
        Settings.StoreStat(level, StatNames.StarShare, share);
        Settings.StoreStat(level, StatNames.Time, time);
        Settings.StoreStat(level, StatNames.LandingPoints, points);
        if (group > 0)
            PlayerPrefs.SetInt(PrefKeys.Progression, group);
        Settings.currentScene = level + 9;
        Win screen = AddScreen<Win>();
        string list = "";
        foreach (AchievementData a in screen.newAchievements)
            list += a.id;
        return "last " + PlayerPrefs.GetInt(PrefKeys.LastLevel) + " new [" + list + "] at " + screen.lastNewAchievement +
               " earned " + Earned();
    }

    public static string WinAchievements()
    {
        int[] none = new int[0];
        string text = "";
        // Level 3: gold 8.8. A perfect run, with 3 earned in the same run.
        text += "perfect: " + Arrive(3, 1.0f, 8.8f, 50, none, new int[] { 3 }, 1) + "; ";
        // 8 earned and seen before: no new marker, nothing to show.
        text += "again: " + Arrive(3, 1.0f, 8.0f, 50, new int[] { 8 }, none, 1) + "; ";
        text += "slow: " + Arrive(3, 1.0f, 8.81f, 50, none, none, 1) + "; ";
        text += "stars: " + Arrive(3, 0.9f, 5.0f, 50, none, none, 1) + "; ";
        text += "points: " + Arrive(3, 1.0f, 5.0f, 20, none, none, 1) + "; ";
        text += "several: " + Arrive(7, 0.5f, 40.0f, 10, new int[] { 2 }, new int[] { 6, 1, 4 }, 1);
        return Finish(text);
    }

    // The group progression after a finished level: the stored value, which levels have a time, and
    // what the screen shows.
    static string Progress(int group, int timedFirst, int timedLast, int untimed, bool finishedShown)
    {
        PlayerPrefs.DeleteAll();
        if (timedFirst > 0)
            TimeLevels(timedFirst, timedLast);
        if (untimed > 0)
            Settings.StoreStat(untimed, StatNames.Time, 0.0f);
        if (group != int.MinValue)
            PlayerPrefs.SetInt(PrefKeys.Progression, group);
        if (finishedShown)
            PlayerPrefs.SetInt(PrefKeys.GameFinished, 1);
        Settings.currentScene = 10;
        Win screen = AddScreen<Win>();
        return "key " + PlayerPrefs.GetInt(PrefKeys.Progression) + " unlocked " + screen.unlockedGroup + " new " +
               screen.showNewGroup + " finished " + screen.showGameFinished + " finishedKey " +
               PlayerPrefs.HasKey(PrefKeys.GameFinished);
    }

    public static string WinProgression()
    {
        string text = "";
        text += "1 all: " + Progress(1, 1, 4, 0, false) + "; ";
        text += "1 gap: " + Progress(1, 1, 4, 3, false) + "; ";
        text += "2 all: " + Progress(2, 1, 12, 0, false) + "; ";
        text += "2 gap: " + Progress(2, 1, 12, 12, false) + "; ";
        text += "3 all: " + Progress(3, 1, 21, 0, false) + "; ";
        text += "3 shown: " + Progress(3, 1, 21, 0, true) + "; ";
        text += "3 gap: " + Progress(3, 1, 21, 21, false) + "; ";
        text += "none: " + Progress(int.MinValue, 1, 4, 0, false) + "; ";
        text += "0: " + Progress(0, 1, 4, 0, false) + "; ";
        text += "4: " + Progress(4, 1, 21, 0, false) + "; ";
        text += "-1: " + Progress(-1, 1, 21, 0, false);
        // The game-finished window comes once: a second finished level does not show it again.
        Progress(3, 1, 21, 0, false);
        Win second = AddScreen<Win>();
        text += "; second " + second.showGameFinished;
        return Finish(text);
    }

    public static string CheckLicense()
    {
        PlayerPrefs.DeleteAll();
        AddScreen<Win>();
        PlayerPrefs.DeleteAll();
        TimeLevels(1, 4);
        Settings.StoreStat(6, StatNames.Time, 12.0f);
        Settings.StoreStat(7, StatNames.Time, -2.0f);
        string text = "";
        int[,] ranges = { { 1, 4 }, { 2, 3 }, { 4, 4 }, { 1, 5 }, { 5, 1 }, { 4, 3 }, { 6, 6 }, { 6, 7 }, { 0, 4 } };
        for (int i = 0; i < ranges.GetLength(0); i++)
            text += ranges[i, 0] + "-" + ranges[i, 1] + ":" + Win.CheckLicenseComplete(ranges[i, 0], ranges[i, 1]) + " ";
        return Finish(text);
    }

    // Next level and retry from the given level under the given open group.
    public static string WinButtons()
    {
        string text = "";
        int[,] cases = { { 4, 1 }, { 4, 2 }, { 3, 1 }, { 12, 2 }, { 12, 3 }, { 20, 3 } };
        for (int i = 0; i < cases.GetLength(0); i++)
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt(PrefKeys.Progression, cases[i, 1]);
            Settings.currentScene = cases[i, 0] + 9;
            Win screen = AddScreen<Win>();
            Settings.currentScene = cases[i, 0] + 9;
            screen.NextLevel();
            text += "next from " + cases[i, 0] + " group " + cases[i, 1] + ": scene " + Settings.currentScene + " chosen " +
                    screen.chosenLevel + " locked " + screen.showGroupLocked + "; ";
        }
        PlayerPrefs.DeleteAll();
        Settings.currentScene = 15;
        Win retry = AddScreen<Win>();
        retry.Retry();
        text += "retry 6: chosen " + retry.chosenLevel + " scene " + Settings.currentScene;
        return Finish(text);
    }

    // New achievements are shown from the highest number down; each dismissal steps one further.
    public static string WinDismissals()
    {
        Arrive(3, 1.0f, 8.0f, 50, new int[0], new int[] { 3 }, 1);
        Win screen = (Win)s_Holder.GetComponent(typeof(Win));
        string text = "";
        screen.jinglePlayed = true;
        while (screen.lastNewAchievement >= 0)
        {
            text += screen.newAchievements[screen.lastNewAchievement].id + " ";
            screen.DismissAchievement();
            text += "jingle " + screen.jinglePlayed + " ";
        }
        text += "at " + screen.lastNewAchievement;
        // Leaving for the level selection from the game-finished window clears the markers, not the
        // achievements; the group-locked window keeps them.
        screen.LeaveToLevelSelection(false);
        text += "; locked window keeps " + Earned();
        screen.LeaveToLevelSelection(true);
        text += "; finished window clears " + Earned();
        return Finish(text);
    }

    // Arriving on the death screen takes back the achievements that still carry a new marker.
    public static string LoseArrival()
    {
        PlayerPrefs.DeleteAll();
        Settings.StoreAchievement(7);
        Settings.StoreAchievement(2);
        Settings.ClearNewAchievements(false);
        Settings.StoreAchievement(3);
        Settings.StoreAchievement(8);
        string text = "before " + Earned();
        Settings.currentScene = 14;
        LoseScreen screen = AddScreen<LoseScreen>();
        text += " after " + Earned();
        screen.Retry();
        text += "; retry chosen " + screen.chosenLevel;
        return Finish(text);
    }

    public static string DeathMessages()
    {
        string text = "";
        for (int cause = 0; cause <= 8; cause++)
            text += cause + ":" + LoseScreen.DeathMessage(cause, GoalTypes.Land).Length + " ";
        string rescue = LoseScreen.DeathMessage(CausesOfDeath.Other, GoalTypes.RescueVictims);
        string other = LoseScreen.DeathMessage(CausesOfDeath.Other, GoalTypes.Race);
        text += "; rescue differs " + (rescue != other && rescue.Length > 0) + "; distinct ";
        System.Collections.Generic.List<string> seen = new System.Collections.Generic.List<string>();
        seen.Add(rescue);
        foreach (int cause in new int[] { 1, 2, 3, 4, 5, 7 })
        {
            string message = LoseScreen.DeathMessage(cause, GoalTypes.Land);
            if (!seen.Contains(message))
                seen.Add(message);
        }
        return text + seen.Count;
    }

    // The first pass of the settings page stores sensitivity 2 but still sees 0; a stored value stays.
    public static string SettingsSensitivity()
    {
        PlayerPrefs.DeleteAll();
        int first = SettingsScr.ReadSensitivity();
        int stored = Settings.GetSenstivivity();
        int second = SettingsScr.ReadSensitivity();
        Settings.SetSensitivity(3);
        int kept = SettingsScr.ReadSensitivity();
        return "first " + first + " stored " + stored + " second " + second + " kept " + kept + " " +
               Settings.GetSenstivivity();
    }

    public static string SettingsReset()
    {
        PlayerPrefs.DeleteAll();
        SettingsScr screen = AddScreen<SettingsScr>();
        Settings.SetAudio(1);
        Settings.SetSensitivity(3);
        Settings.StoreLevelStats(2, 3, 0, 0, 50, 9.0f, 3, 1.0f);
        Settings.StoreAchievement(5);
        PlayerPrefs.SetInt(PrefKeys.Progression, 3);
        PlayerPrefs.SetInt(PrefKeys.LastLevel, 2);
        screen.popup = SettingsScr.PageResetQuestion;
        screen.ResetAll();
        string text = "popup " + screen.popup + " audio " + Settings.GetAudio() + " sensitivity " +
                      Settings.GetSenstivivity() + " best " + Settings.GetBestStat(2, StatNames.LandingPoints) +
                      " achievement " + Settings.GetAchievement(5) + " group " +
                      PlayerPrefs.HasKey(PrefKeys.Progression);
        return Finish(text);
    }

    public static string AchievementsEarned()
    {
        PlayerPrefs.DeleteAll();
        Settings.StoreAchievement(1);
        Settings.StoreAchievement(8);
        Settings.ClearNewAchievements(false);
        Settings.StoreAchievement(4);
        AddScreen<Achievements>();
        string text = "";
        for (int i = 1; i < Settings.achievements.Length; i++)
            text += Settings.achievements[i].earned ? "1" : "0";
        PlayerPrefs.DeleteAll();
        Achievements screen = AddScreen<Achievements>();
        text += " after reset ";
        for (int i = 1; i < Settings.achievements.Length; i++)
            text += Settings.achievements[i].earned ? "1" : "0";
        text += " shown " + screen.shownAchievement;
        return Finish(text);
    }
}
}
