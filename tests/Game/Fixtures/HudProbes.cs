using System;
using QueltEngine;
using Object = QueltEngine.Object;

namespace QueltGameTest
{
// Drives the in-level display's and the landing's pieces on the real runtime; each method answers
// what it saw as one line.
public static class HudProbe
{
    static string Switches()
    {
        return (iPhoneKeyboard.autorotateToPortrait ? "1" : "0") +
               (iPhoneKeyboard.autorotateToPortraitUpsideDown ? "1" : "0") +
               (iPhoneKeyboard.autorotateToLandscapeLeft ? "1" : "0") +
               (iPhoneKeyboard.autorotateToLandscapeRight ? "1" : "0");
    }

    // Each switch alone, off and on again, then all off as a level's wake-up leaves them. The switches
    // are process-wide and earlier tests of the process (screens, levels) turn them off: all on first.
    public static string KeyboardAutorotation()
    {
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        iPhoneKeyboard.autorotateToLandscapeRight = true;
        string seen = "start " + Switches();
        iPhoneKeyboard.autorotateToPortrait = false;
        seen += " p " + Switches();
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        seen += " u " + Switches();
        iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        seen += " l " + Switches();
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        iPhoneKeyboard.autorotateToLandscapeRight = false;
        seen += " r " + Switches();
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        seen += " all " + Switches();
        iPhoneKeyboard.autorotateToPortrait = true;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = true;
        iPhoneKeyboard.autorotateToLandscapeRight = true;
        return seen + " back " + Switches();
    }
}
}

namespace QueltGameTest
{
// Scene 0 of the landing check: level 1 of the table, sound off, then the soft drop.
public class HudDriver : MonoBehaviour
{
    void Start()
    {
        Settings.SetAudio(0);
        Settings.currentScene = 10;
        Application.LoadLevel(1);
    }
}

// In each drop scene: logs the craft's height, the checker's velocity and the pad's state every frame.
// Scene 3 holds the craft tilted; scene 4 (a bomb level) empties its bomb bay. In scene 1 it also
// draws numbers through the level's display and logs where they end.
public class LandingProbe : MonoBehaviour
{
    public float tilt = 0.0f;
    public bool emptyBombBay = false;
    public float forcedDescent = 0.0f; // when not 0: the velocity checker's recorded vertical speed
    bool drawn = false;

    void Start()
    {
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (emptyBombBay)
            level.player.ammo = 0;
        if (Application.loadedLevel == 1)
            Judgements(level);
        Debug.Log("landing start scene " + Application.loadedLevel + " goal " + level.goalType + " required " +
                  level.requiredCount + " ammo " + level.player.ammo);
    }

    // The pad's scoring and attitude rules and the display's number pictures, on the scene's objects.
    static void Judgements(LevelAttributes2D level)
    {
        LandingPad pad = (LandingPad)Object.FindObjectOfType(typeof(LandingPad));
        string points = "";
        foreach (float dx in new float[] { 0, 0.19f, -0.2f, 0.2f, 0.59f, -0.6f, 0.6f, 5 })
            points += " " + pad.GetLandingPoints(dx);
        int total = LevelAttributes2D.starTotal;
        LevelAttributes2D.starTotal = 4;
        string scores = pad.GetScore(4, 50) + "" + pad.GetScore(4, 20) + pad.GetScore(4, 10) + pad.GetScore(3, 50) +
                        pad.GetScore(3, 20);
        LevelAttributes2D.starTotal = total;
        GameObject probe = new GameObject("attitude");
        string upright = "";
        foreach (float z in new float[] { 0, 0.399f, 0.4f, -0.4f, -0.399f, 0.7f })
        {
            probe.transform.rotation = new Quaternion(0, 0, z, Mathf.Sqrt(1 - z * z));
            upright += " " + (pad.IsUpright(probe.transform) ? "1" : "0");
        }
        Object.Destroy(probe);
        string frames = "";
        foreach (float fuel in new float[] { 300, 299, 263, 262, 37, 1, 0, -5 })
            frames += " " + GameController.FuelFrame(fuel, 300);
        string digits = "";
        foreach (int n in new int[] { 0, 7, 42, 99, 100, 150 })
        {
            Texture2D[] pair = level.GetDigitTextures(n);
            digits += " " + pair[0].name + pair[1].name;
        }
        Debug.Log("judge points" + points + "; scores " + scores + "; upright" + upright + "; frames" + frames +
                  "; digits" + digits + "; clock " + LevelAttributes2D.TimeToString(75.456f));
    }

    void LateUpdate()
    {
        PlovexPlayer craft = LevelAttributes2D.GetInstance().player;
        if (tilt != 0.0f)
            craft.transform.rotation = Quaternion.Euler(0, 0, tilt);
        LandingPad pad = (LandingPad)Object.FindObjectOfType(typeof(LandingPad));
        VelocityChecker checker = (VelocityChecker)Object.FindObjectOfType(typeof(VelocityChecker));
        if (forcedDescent != 0.0f)
            checker.impactVelocity = new Vector3(0, forcedDescent, 0);
        Debug.Log("landing " + Time.frameCount + " y " + craft.transform.position.y.ToString("0.00") + " qz " +
                  craft.transform.rotation.z.ToString("0.000") + " checker " + checker.GetImpactVelocity().y.ToString("0.00") +
                  " landed " + pad.landed + " points " + pad.landingPoints + " cause " + PlovexPlayer.causeOfDeath +
                  " kill " + craft.impactKill + " parked " + craft.parked);
    }

    void OnGUI()
    {
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (drawn || level.digits == null || level.digits.Length == 0 || Event.current.type != EventType.Repaint)
            return;
        drawn = true;
        float s = level.iconSize;
        Debug.Log("numbers s " + s + " left " + level.DrawNumber(3, 12, 100, false) + " right " +
                  level.DrawNumber(0, 0, Screen.width - 20, true) + " width " + Screen.width);
    }
}

// The result screen's stand-in: logs the stored statistics of level 1 and the return scene, then
// plays the hard drop.
public class HudResultProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("result scene " + Application.loadedLevel + " stars " + Settings.GetStat(1, StatNames.Stars) +
                  " points " + Settings.GetStat(1, StatNames.LandingPoints) + " rating " +
                  Settings.GetStat(1, StatNames.Rating) + " time " + Settings.GetFloatStat(1, StatNames.Time).ToString("0.00") +
                  " return " + PlayerPrefs.GetInt(PrefKeys.ReturnScene) + " bullseye " + Settings.GetAchievement(3));
        Application.LoadLevel(2);
    }
}

// The death screen's stand-in: logs the cause, then plays the next drop: tilted, the bomb level, and
// tilted while the checker recorded exactly the speed limit.
public class HudDeathProbe : MonoBehaviour
{
    static int deaths = 0;

    void Start()
    {
        deaths++;
        Debug.Log("death " + deaths + " cause " + PlovexPlayer.causeOfDeath);
        if (deaths == 1)
            Application.LoadLevel(3);
        else if (deaths == 2)
        {
            Settings.currentScene = 14;
            Application.LoadLevel(4);
        }
        else if (deaths == 3)
        {
            Settings.currentScene = 10;
            Application.LoadLevel(5);
        }
        else
            Debug.Log("landing check done");
    }
}
}
