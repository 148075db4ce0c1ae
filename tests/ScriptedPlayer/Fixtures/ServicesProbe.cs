using System;
using System.Collections;
using QueltEngine;

// The script of the services check (tests/ScriptedPlayer/services.json): it survives the level loads
// and, frame by frame, reports what the clock, the touch table, the simulated mouse, the generator, the
// preferences, the resources and the level loads tell it; it quits the player itself.
namespace QueltScriptedPlayerTest
{
public class ServicesProbe : MonoBehaviour
{
    static void Log(string text) { Debug.Log("services: " + text); }

    static string Thousandths(float value) { return ((int)Math.Round(value * 1000.0)).ToString(); }

    static string Vector(Vector2 v) { return Thousandths(v.x) + "," + Thousandths(v.y); }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void Start()
    {
        // Counts the runs in the preferences: a second run starts where the first stopped.
        try
        {
            int runs = PlayerPrefs.GetInt("services runs");
            PlayerPrefs.SetInt("services runs", runs + 1);
            PlayerPrefs.SetString("services text", "run " + (runs + 1));
            Log("prefs runs before=" + runs + " after=" + PlayerPrefs.GetInt("services runs") +
                " text=" + PlayerPrefs.GetString("services text"));
        }
        catch (PlayerPrefsException e)
        {
            Log("prefs refused: " + e.Message + " has=" + PlayerPrefs.HasKey("services runs"));
        }

        Log("render textures supported=" + SystemInfo.supportsRenderTextures + " format 0=" +
            SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)0));

        QueltEngine.Random.seed = 5;
        Log("random seed=" + QueltEngine.Random.seed + " value=" + QueltEngine.Random.value.ToString("R") +
            " seed now=" + QueltEngine.Random.seed);

        GameObject marker = (GameObject)Resources.Load("PROBES/Marker", typeof(GameObject));
        Log("resources load=" + (marker != null ? marker.name : "null") +
            " component=" + (Resources.Load("probes/marker", typeof(Component)) != null) +
            " missing=" + (Resources.Load("probes/nothing") == null) +
            " below probes=" + Resources.LoadAll("probes").Length +
            " every game object=" + Resources.LoadAll("", typeof(GameObject)).Length);
        StartCoroutine(UnloadUnused());
    }

    // The unused-asset collection runs as a queued operation; a resource it unloads loads again by path.
    IEnumerator UnloadUnused()
    {
        AsyncOperation operation = Resources.UnloadUnusedAssets();
        Log("unload requested isDone=" + operation.isDone);
        yield return operation;
        GameObject marker = (GameObject)Resources.Load("probes/marker", typeof(GameObject));
        Log("unload finished isDone=" + operation.isDone + " progress=" + Thousandths(operation.progress) +
            " marker again=" + (marker != null ? marker.name : "null"));
    }

    void OnLevelWasLoaded(int level)
    {
        Log("loaded level=" + level + " loadedLevel=" + Application.loadedLevel + " name=" +
            Application.loadedLevelName + " count=" + Application.levelCount);
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == 4)
            Log("time frame=" + frame + " deltaTime=" + Thousandths(Time.deltaTime) + " fixedDeltaTime=" +
                Thousandths(Time.fixedDeltaTime) + " scale=" + Thousandths(Time.timeScale));
        if (frame == 5)
            Application.CaptureScreenshot("frame5.png");
        if (frame == 9)
        {
            Time.timeScale = -1f;
            Log("time after -1 scale=" + Thousandths(Time.timeScale));
            Time.timeScale = 150f;
            Log("time after 150 scale=" + Thousandths(Time.timeScale));
            Time.timeScale = 0.5f;
            Log("time after 0.5 scale=" + Thousandths(Time.timeScale));
            Time.timeScale = 1f;
            Time.maximumDeltaTime = 0.001f;
            Log("time maximumDeltaTime=" + Thousandths(Time.maximumDeltaTime));
        }
        if (frame >= 3 && frame <= 7)
        {
            Touch[] touches = Input.touches;
            string text = "touches frame=" + frame + " count=" + Input.touchCount + ":";
            foreach (Touch touch in touches)
                text += " " + touch.fingerId + "/" + touch.phase + "/" + Vector(touch.position) + "/" +
                        Vector(touch.deltaPosition) + "/" + touch.tapCount;
            Log(text);
            Vector3 mouse = Input.mousePosition;
            Log("mouse frame=" + frame + " at=" + Thousandths(mouse.x) + "," + Thousandths(mouse.y) +
                " held=" + Input.GetMouseButton(0) + " down=" + Input.GetMouseButtonDown(0) +
                " up=" + Input.GetMouseButtonUp(0) + " second=" + Input.GetMouseButton(1));
        }
        if (frame == 6)
        {
            Vector3 a = Input.acceleration;
            Log("acceleration=" + Thousandths(a.x) + "," + Thousandths(a.y) + "," + Thousandths(a.z) +
                " has events=" + (Input.accelerationEventCount > 0));
        }
        if (frame == 7)
        {
            string text = "orientation start=" + (int)iPhoneSettings.screenOrientation;
            iPhoneSettings.verticalOrientation = false;
            text += " after vertical false=" + (int)iPhoneSettings.screenOrientation;
            iPhoneSettings.screenOrientation = (iPhoneScreenOrientation)4;
            text += " vertical in 4=" + iPhoneSettings.verticalOrientation;
            iPhoneSettings.verticalOrientation = true;
            text += " after vertical true=" + (int)iPhoneSettings.screenOrientation + " vertical=" +
                    iPhoneSettings.verticalOrientation;
            Log(text);
        }
        if (frame == 8)
            Application.LoadLevel(1);
        if (frame == 10)
            Application.LoadLevel("Third");
        if (frame == 12)
        {
            Log("quitting at frame=" + frame);
            Application.Quit();
        }
        if (frame > 12)
            Log("still running at frame=" + frame);
    }
}
}
