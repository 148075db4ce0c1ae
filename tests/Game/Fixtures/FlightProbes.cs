using QueltEngine;

namespace QueltGameTest
{
// Scene 0 of the flight check: level 1 of the table, sound off, then the flight scene.
public class FlightDriver : MonoBehaviour
{
    void Start()
    {
        Settings.currentScene = 10;
        Application.LoadLevel(1);
    }
}

// Logs the craft's state every frame: position, roll, velocity, fuel, its flags, the level's timer and
// message, gravity, the camera and the shield. Resumes a paused level after five frames (the pause
// page's "no" comes with the display).
// Each line ends with the run's star counter, the rotation's z component, the velocity checker's
// recorded velocity and the level's elapsed time, for the landing judgement of a searched flight; the
// craft's contacts are logged by a ContactProbe added to it.
public class FlightProbe : MonoBehaviour
{
    int pausedFrames = 0;
    VelocityChecker checker;
    LandingPad pad;

    void Start()
    {
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (level != null && level.player != null)
            ((ContactProbe)level.player.gameObject.AddComponent(typeof(ContactProbe))).label = "contact";
        checker = (VelocityChecker)Object.FindObjectOfType(typeof(VelocityChecker));
        pad = (LandingPad)Object.FindObjectOfType(typeof(LandingPad));
        if (pad != null)
            ((ContactProbe)pad.gameObject.AddComponent(typeof(ContactProbe))).label = "padcontact";
        // The label display in the body lettering of the level's pause page (its skin 1).
        if (GameDriver.withLabels && level != null)
            ((GUIHud)gameObject.AddComponent(typeof(GUIHud))).skins = new GUISkin[] { level.GetSkin(1) };
        // In its place, the texts it must show (given by the test) drawn the same way.
        if (GameDriver.labelTexts != null && level != null)
        {
            LabelTextProbe probe = (LabelTextProbe)gameObject.AddComponent(typeof(LabelTextProbe));
            probe.skin = level.GetSkin(1);
            probe.texts = GameDriver.labelTexts;
        }
    }

    static string F(float v)
    {
        return v.ToString("0.00");
    }

    // Whether every engine flame emits ("none" without flames).
    static string Flames(PlovexPlayer craft)
    {
        if (craft.emitters == null || craft.emitters.Length == 0)
            return "none";
        bool all = true;
        foreach (ParticleEmitter emitter in craft.emitters)
            all &= emitter.emit;
        return all.ToString();
    }

    // Keeps the first cloud's middle on the lower edge of the goal counter at the top right (so its top
    // half lies behind the counter and its lower half shows under it), at its own depth, wherever the
    // camera is.
    static void HoldCloudBehindCounter(LevelAttributes2D level)
    {
        CameraFollow follow = (CameraFollow)Object.FindObjectOfType(typeof(CameraFollow));
        Camera view = follow != null ? follow.camera : null;
        foreach (Transform t in Object.FindObjectsOfType(typeof(Transform)))
        {
            if (t.name != "Cloud(Clone)" || view == null)
                continue;
            float s = level.iconSize;
            Vector3 screen = new Vector3(Screen.width - 20 - 1.75f * s, Screen.height - 20 - s,
                                         t.position.z - view.transform.position.z);
            t.position = view.ScreenToWorldPoint(screen);
            return;
        }
    }

    void LateUpdate()
    {
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (GameDriver.cloudBehindCounter)
            HoldCloudBehindCounter(level);
        PlovexPlayer craft = level.player;
        Vector3 p = craft.transform.position, v = craft.rigidbody.velocity;
        float roll = craft.transform.eulerAngles.z;
        if (roll > 180)
            roll -= 360;
        Vector3 c = Camera.main.transform.position;
        GameObject shield = GameObject.Find("shield");
        // One word: a text message with its spaces as underscores.
        string message = level.messageVisible ? (level.messageIndex >= 0 ? "#" + level.messageIndex : level.messageText.Replace(' ', '_')) : "-";
        Debug.Log("flight " + Time.frameCount + " pos " + F(p.x) + "," + F(p.y) + " roll " + F(roll) + " vel " + F(v.x) +
                  "," + F(v.y) + " fuel " + F(PlovexPlayer.fuel) + " parked " + craft.parked + " walking " + craft.walking +
                  " timer " + (level.timerStopped ? "stopped" : F(Time.timeSinceLevelLoad - level.timerStart)) +
                  " message " + message + " gravity " + F(Physics.gravity.y) + " cause " + PlovexPlayer.causeOfDeath +
                  " dead " + Settings.playerDead + " paused " + level.IsPaused() + " scale " + Time.timeScale +
                  " camera " + F(c.x) + "," + F(c.y) + "," + F(c.z) + " shield " + F(shield.transform.position.x) +
                  " thrust " + level.gameController.thrustPressed + " flames " + Flames(craft) + " stars " +
                  PlayerPrefs.GetInt(PrefKeys.RunStars) + " qz " + craft.transform.rotation.z.ToString("0.0000") +
                  " checker " + (checker != null ? F(checker.GetImpactVelocity().x) + "," + F(checker.GetImpactVelocity().y) : "none") +
                  " elapsed " + (level.timerStopped ? "stopped" : (Time.timeSinceLevelLoad - level.timerStart).ToString("0.0000")) +
                  " landed " + (pad != null && pad.landed) + " points " + (pad != null ? pad.landingPoints : -1) + " time " +
                  level.elapsedTime.ToString("0.0000") + " achieved " + level.achievedCount + " ammo " + craft.ammo + " text " +
                  (level.messageText == "" ? "-" : level.messageText.Replace(' ', '_')));
        // Once the landing is stored, the craft is shoved off the pad towards the terrain and asked to
        // crash, every frame of the end delay: the run must still end on the result screen.
        if (pad != null && pad.landed)
        {
            craft.rigidbody.velocity = new Vector3(-14, -4, 0);
            craft.KillFromInpact();
        }
        if (level.IsPaused() && ++pausedFrames == 5)
        {
            Debug.Log("probe resumes");
            level.Resume();
            pausedFrames = 0;
        }
    }
}

// Logs every collision of its object (the craft, the pad) with its frame, the other object's name and
// the first contact point (the landing pad scores by that point's x).
public class ContactProbe : MonoBehaviour
{
    public string label = "contact";

    void OnCollisionEnter(Collision collision)
    {
        string first = collision.contacts.Length > 0
                           ? collision.contacts[0].point.x.ToString("0.0000") + "," + collision.contacts[0].point.y.ToString("0.0000")
                           : "none";
        Debug.Log(label + " " + Time.frameCount + " " + collision.gameObject.name + " first " + first + " points " +
                  collision.contacts.Length + " craft " + transform.position.x.ToString("0.0000"));
    }
}

// The death screen's stand-in: logs why the craft died and when, then plays the empty-tank scene, the
// empty-tank scene without a fall sound with sound off and then on, and quits.
public class DeathProbe : MonoBehaviour
{
    static int deaths = 0;

    void Start()
    {
        deaths++;
        Debug.Log("death scene " + deaths + " cause " + PlovexPlayer.causeOfDeath + " dead " + Settings.playerDead +
                  " gravity " + Physics.gravity.y + " at frame " + Time.frameCount);
        if (deaths == 1)
            Application.LoadLevel(2);
        else if (deaths == 2)
            Application.LoadLevel(3);
        else if (deaths == 3)
        {
            Settings.SetAudio(1);
            Application.LoadLevel(3);
        }
        else
            Application.Quit();
    }
}
}

namespace QueltGameTest
{
// Two labels where the label display puts its own, in the same skin: a frame of them is the label
// display's frame only when the display shows these texts.
public class LabelTextProbe : MonoBehaviour
{
    public GUISkin skin;
    public string[] texts;

    void OnGUI()
    {
        GUI.skin = skin;
        GUI.Label(new Rect(20, 20, 200, 90), texts.Length > 0 ? texts[0] : "");
        GUI.Label(new Rect(Screen.width - 210, 20, 200, 90), texts.Length > 1 ? texts[1] : "");
    }
}

// Scene 0 of the game's test copy: straight to level 1 (scene 10), as the level selection will.
public class GameDriver : MonoBehaviour
{
    // QUELT_TEST_LEVEL picks another level of the copy (its flights start the same way); "layout" tours
    // every level scene with the layout probe; "labels" is level 1 with the plain label display added,
    // the test scene that shows it (no level of the game holds it); "cloud" is level 4 with one of its
    // clouds held behind the top-right counter.
    public static bool withLabels = false;
    // "label-texts": level 1 with, instead of the label display, its two texts (QUELT_TEST_LABEL_TEXTS,
    // split at '|') drawn at its labels' places.
    public static string[] labelTexts = null;
    public static bool cloudBehindCounter = false;

    void Start()
    {
        // The scripts' generator starts from the clock; the runs' pictures (clouds, fireworks) need the
        // same sequence every time.
        QueltEngine.Random.seed = 1;
        string chosen = System.Environment.GetEnvironmentVariable("QUELT_TEST_LEVEL");
        if (chosen == "scenes")
        {
            LevelSceneCheck.Begin();
            return;
        }
        LayoutProbe.touring = chosen == "layout";
        withLabels = chosen == "labels";
        if (chosen == "label-texts")
            labelTexts = (System.Environment.GetEnvironmentVariable("QUELT_TEST_LABEL_TEXTS") ?? "").Split('|');
        cloudBehindCounter = chosen == "cloud";
        int level = cloudBehindCounter ? 4
                    : string.IsNullOrEmpty(chosen) || LayoutProbe.touring || withLabels || labelTexts != null
                        ? 1
                        : int.Parse(chosen);
        Settings.currentScene = level + 9;
        Application.LoadLevel(level + 9);
    }
}
}
