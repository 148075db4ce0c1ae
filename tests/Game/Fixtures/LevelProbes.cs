using System.Collections;
using QueltEngine;

namespace QueltGameTest
{
// The cases the level check plays, in order: the scene index the level screens would set (level + 9),
// and the build index of the scene to load (1: configured goal 1, 2: configured goal 5).
static class LevelCases
{
    public static readonly int[] currentScenes = { 10, 14, 18, 13, 30, 10 };
    public static readonly int[] buildIndices = { 1, 1, 1, 1, 1, 2 };
    public static int step = 0;

    public static void LoadCurrent()
    {
        Settings.currentScene = currentScenes[step];
        Application.LoadLevel(buildIndices[step]);
    }
}

// Scene 0: leaves a star count behind, then loads the first case.
public class LevelDriver : MonoBehaviour
{
    void Start()
    {
        PlayerPrefs.SetInt(PrefKeys.RunStars, 5);
        LevelCases.LoadCurrent();
    }
}

// In each level: reports what the level attributes made of the scene, one frame after the level's
// start (its walls are built then), then loads the next case or quits.
public class LevelProbe : MonoBehaviour
{
    void Start()
    {
        StartCoroutine(Report());
    }

    static string V(Vector3 v)
    {
        return v.x + "," + v.y + "," + v.z;
    }

    IEnumerator Report()
    {
        yield return null;
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        string text = "level case " + LevelCases.step + ": number " + level.levelNumber + " goal " + level.goalType +
                      " configured " + LevelAttributes2D.goalTypeStatic + " ammo " + level.ammo + " required " +
                      level.requiredCount + " weapons " + level.gameController.showWeaponPanel + " gravity " +
                      V(Physics.gravity) + " stars " + LevelAttributes2D.starTotal + " counter " +
                      PlayerPrefs.GetInt(PrefKeys.RunStars) + " same " +
                      (level == Object.FindObjectOfType(typeof(LevelAttributes2D))) + " controller linked " +
                      (level.gameController.levelAttributes == level);
        Debug.Log(text);
        if (LevelCases.step == 0)
            ReportWallsAndServices(level);
        LevelCases.step++;
        if (LevelCases.step < LevelCases.currentScenes.Length)
            LevelCases.LoadCurrent();
        else
        {
            Debug.Log("level cases done");
            Application.Quit();
        }
    }

    static void ReportWallsAndServices(LevelAttributes2D level)
    {
        Transform walls = level.transform.FindChild("Level Boundaries");
        string text = "level walls";
        foreach (Transform wall in walls)
        {
            BoxCollider box = (BoxCollider)wall.collider;
            text += " " + wall.name + " " + V(box.size) + " at " + V(box.center);
        }
        Debug.Log(text);

        text = "level timer " + level.StopTimer();
        level.Pause();
        text += "; paused " + level.IsPaused() + " scale " + Time.timeScale;
        level.Resume();
        text += "; resumed " + level.IsPaused() + " scale " + Time.timeScale;
        level.ShowMessage(-1);
        text += "; message -1: " + level.messageVisible + " '" + level.messageText + "' " + level.messageIndex;
        level.ShowMessage("landed");
        text += "; text: '" + level.messageText + "'";
        level.HideMessage();
        text += "; hidden " + level.messageVisible + " '" + level.messageText + "' " + level.messageIndex;
        text += "; times " + LevelAttributes2D.TimeToString(0) + " " + LevelAttributes2D.TimeToString(83.456f) + " " +
                LevelAttributes2D.TimeToString(3725.5f);
        Debug.Log(text);
    }
}
}
