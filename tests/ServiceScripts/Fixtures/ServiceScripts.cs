using System;
using System.Runtime.InteropServices;
using QueltEngine;

namespace QueltServiceTest
{
// Each method drives one corner of the scripting services and answers what it saw as text.
public static class ServiceScripts
{
    // The exception's class name (with the message for the engine's own exceptions), or "none".
    static string Thrown(Action action)
    {
        try
        {
            action();
            return "none";
        }
        catch (Exception e)
        {
            bool engines = e is QueltException || e is PlayerPrefsException;
            return e.GetType().Name + (engines ? ": " + e.Message : "");
        }
    }

    public static string RandomSequences()
    {
        QueltEngine.Random.seed = 5;
        string seen = "seed " + QueltEngine.Random.seed;
        float first = QueltEngine.Random.value;
        seen += ", then " + QueltEngine.Random.seed;
        QueltEngine.Random.seed = 5;
        seen += ", replay " + (QueltEngine.Random.value == first);
        // Equal int bounds answer the bound without drawing; equal float bounds draw.
        QueltEngine.Random.seed = 9;
        int same = QueltEngine.Random.Range(1, 1);
        seen += ", int 1..1 " + same + " drew " + (QueltEngine.Random.seed != 9);
        QueltEngine.Random.Range(2f, 2f);
        seen += ", float 2..2 drew " + (QueltEngine.Random.seed != 9);
        // Reversed bounds give (max, min]: 10 down to 1, never 0.
        int low = 100, high = -100;
        for (int i = 0; i < 2000; ++i)
        {
            int v = QueltEngine.Random.Range(10, 0);
            low = Math.Min(low, v);
            high = Math.Max(high, v);
        }
        seen += ", 10..0 in [" + low + "," + high + "]";
        QueltEngine.Random.seed = 3;
        int a = QueltEngine.Random.RandomRange(0, 1000);
        QueltEngine.Random.seed = 3;
        seen += ", old name same " + (QueltEngine.Random.Range(0, 1000) == a);
        Quaternion q = QueltEngine.Random.rotation;
        seen += ", rotation unit " + (Math.Abs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1f) < 1e-5f) +
                " w>=0 " + (q.w >= 0f);
        Vector3 s = QueltEngine.Random.onUnitSphere;
        seen += ", sphere " + (Math.Abs(s.x * s.x + s.y * s.y + s.z * s.z - 1f) < 1e-5f);
        Vector2 c = QueltEngine.Random.insideUnitCircle;
        seen += ", circle " + (c.x * c.x + c.y * c.y <= 1f);
        return seen;
    }

    public static string DebugKinds()
    {
        Debug.Log(null);
        Debug.LogWarning("a warning");
        Debug.LogError("an error");
        return "warning(null) " + Thrown(() => Debug.LogWarning(null)) + "; error(null) " +
               Thrown(() => Debug.LogError(null));
    }

    public static string InputChecks()
    {
        return "key 0 " + Input.GetKey((KeyCode)0) + "; key 530 " + Thrown(() => Input.GetKey((KeyCode)530)) +
               "; key -1 " + Thrown(() => Input.GetKeyDown((KeyCode)(-1))) + "; name " +
               Thrown(() => Input.GetKey("no such key")) + "; mouse 300 " + Input.GetMouseButton(300) +
               "; mouse -400 " + Input.GetMouseButtonUp(-400) + "; touch -1 " + Thrown(() => Input.GetTouch(-1)) +
               "; touch 0 " + Thrown(() => Input.GetTouch(0)) + "; touches " + Input.touches.Length +
               "; sample 0 " + Thrown(() => Input.GetAccelerationEvent(0)) + "; joysticks " +
               Input.GetJoystickNames().Length + "; old touch 0 " + Thrown(() => iPhoneInput.GetTouch(0));
    }

    public static string LayerNames()
    {
        return "[" + LayerMask.LayerToName(-1) + "][" + LayerMask.LayerToName(32) + "][" +
               LayerMask.LayerToName(0) + "] " + LayerMask.NameToLayer("no such layer") + " " +
               (int)(LayerMask)12;
    }

    public static string Constants()
    {
        return "fillrate " + SystemInfo.graphicsPixelFillrate + ", format 99 " +
               SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)99) + ", format -1 " +
               SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)(-1)) + ", processor " +
               SystemInfo.processorType + " x" + SystemInfo.processorCount + ", memory " +
               SystemInfo.systemMemorySize + ", log file null " + (Profiler.logFile == null) +
               ", profiler " + Profiler.supported + "/" + Profiler.enabled + ", asset path null " +
               (Resources.LoadAssetAtPath("Assets/x", typeof(QueltEngine.Object)) == null) + ", platform " +
               (int)Application.platform + ", language " + (int)Application.systemLanguage + ", version " +
               Application.queltVersion + ", editor " + Application.isEditor + ", player " + Application.isPlayer +
               ", streamed " + Application.GetStreamProgressForLevel("anything") + ", reproduction " +
               Thrown(() => QueltEngineInternal.Reproduction.CaptureScreenshot());
    }

    public static string ProfilerSetters()
    {
        Profiler.enabled = true;
        Profiler.logFile = "profile.txt";
        return "enabled " + Profiler.enabled + ", log file null " + (Profiler.logFile == null);
    }

    public static string NullTypes()
    {
        return "load " + Thrown(() => Resources.Load("x", null)) + "; load all " +
               Thrown(() => Resources.LoadAll("x", null));
    }

    public static string ScriptMadeOperation()
    {
        AsyncOperation operation = new AsyncOperation();
        return "isDone " + Thrown(() => { bool done = operation.isDone; }) + "; priority " +
               Thrown(() => operation.priority = 1);
    }

    public static string LocationLayout()
    {
        return "size " + Marshal.SizeOf(typeof(LocationInfo)) + ", timestamp at " +
               Marshal.OffsetOf(typeof(LocationInfo), "m_Timestamp") + ", touch " + Marshal.SizeOf(typeof(Touch)) +
               ", old touch " + Marshal.SizeOf(typeof(iPhoneTouch)) + ", sample " +
               Marshal.SizeOf(typeof(AccelerationEvent));
    }

    public static string Preferences()
    {
        PlayerPrefs.SetInt("int", 7);
        PlayerPrefs.SetFloat("float", 2.5f);
        PlayerPrefs.SetString("string", "text");
        string seen = PlayerPrefs.GetInt("int") + " " + PlayerPrefs.GetFloat("float") + " " +
                      PlayerPrefs.GetString("string") + " [" + PlayerPrefs.GetString("missing") + "] " +
                      PlayerPrefs.GetInt("missing", -3) + " " + PlayerPrefs.HasKey("int");
        PlayerPrefs.DeleteKey("int");
        seen += " " + PlayerPrefs.HasKey("int") + " " + PlayerPrefs.GetInt("int");
        return seen;
    }

    public static string RefusedPreferences()
    {
        return "int " + Thrown(() => PlayerPrefs.SetInt("k", 1)) + "; float " +
               Thrown(() => PlayerPrefs.SetFloat("k", 1f)) + "; string " + Thrown(() => PlayerPrefs.SetString("k", "v")) +
               "; stored " + PlayerPrefs.GetString("k", "none");
    }

    public static string DeleteAllKeepsTheIdentifier()
    {
        string before = iPhoneSettings.uniqueIdentifier;
        PlayerPrefs.SetInt("k", 1);
        PlayerPrefs.DeleteAll();
        return before.Length + " " + (iPhoneSettings.uniqueIdentifier == before) + " " + PlayerPrefs.HasKey("k");
    }

    public static string Identifier()
    {
        return iPhoneSettings.uniqueIdentifier;
    }

    // The device's strings as scripts read them, one per line, each read twice (the second read is the
    // cached text).
    public static string DeviceStrings()
    {
        string[] first = {iPhoneSettings.name, iPhoneSettings.model, iPhoneSettings.systemName,
                          iPhoneSettings.systemVersion, iPhoneSettings.uniqueIdentifier, SystemInfo.operatingSystem,
                          ((int)iPhoneSettings.generation).ToString()};
        string[] second = {iPhoneSettings.name, iPhoneSettings.model, iPhoneSettings.systemName,
                           iPhoneSettings.systemVersion, iPhoneSettings.uniqueIdentifier, SystemInfo.operatingSystem,
                           ((int)iPhoneSettings.generation).ToString()};
        string seen = "";
        for (int i = 0; i < first.Length; ++i)
            seen += first[i] + (first[i] == second[i] ? "" : " changed to " + second[i]) + "\n";
        return seen;
    }

    public static void OpenURLs()
    {
        Application.OpenURL("https://example.org/a b?c=1;d");
        Application.OpenURL("HTTP://example.org/");
        Application.OpenURL("mailto:someone@example.org");
        Application.OpenURL("file:///etc/passwd");
        Application.OpenURL("javascript:alert(1)");
        Application.OpenURL("-h");
        Application.OpenURL("http://example.org/\nsecond line");
        Application.OpenURL("");
        Application.OpenURL(null);
    }

    public static void Screenshots()
    {
        Application.CaptureScreenshot("shot.png");
        Application.CaptureScreenshot("shots/level1/shot.png");
        Application.CaptureScreenshot("/tmp/absolute.png");
        Application.CaptureScreenshot("../outside.png");
        Application.CaptureScreenshot("shots/../../outside.png");
        Application.CaptureScreenshot("");
    }

    public static void VibrateTwice()
    {
        iPhoneUtils.Vibrate();
        iPhoneUtils.Vibrate();
    }

    // An exception that nothing catches, on a thread the script starts; the main thread then waits.
    public static string ThrowOnThread()
    {
        System.Threading.Thread thread = new System.Threading.Thread(() => { throw new InvalidOperationException("lost on its thread"); });
        thread.Start();
        thread.Join();
        return "joined";
    }

    public static string ExternalCalls()
    {
        Application.ExternalCall("f");
        Application.ExternalCall("g", 1, "say \"hi\"", 2.5f, new int[] { 3, 4 }, null, 'c');
        Application.ExternalEval("h()");
        Application.ExternalEval("k();");
        return Thrown(() => Application.ExternalCall("f", (object[])null));
    }
}
}

namespace QueltServiceTest
{
// Internal calls that raise while they hold native copies of their arguments (a string, an array), each
// called many times with large arguments; the test measures the native heap around each loop. Each
// answers how many calls raised.
public static class RaisingBindings
{
    const int kCalls = 200;
    static readonly string s_Long = new string('x', 4096);

    static int Loop(Action call)
    {
        int raised = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            try
            {
                call();
            }
            catch (Exception)
            {
                ++raised;
            }
        }
        return raised;
    }

    public static int UnknownKeyName()
    {
        return Loop(() => Input.GetKey(s_Long));
    }

    public static int UndefinedTag()
    {
        return Loop(() => GameObject.FindWithTag(s_Long));
    }

    public static int CombineIntoDestroyedMesh()
    {
        Mesh mesh = new Mesh();
        QueltEngine.Object.DestroyImmediate(mesh);
        CombineInstance[] parts = new CombineInstance[256];
        return Loop(() => mesh.CombineMeshes(parts));
    }

    public static int BonesOfDestroyedRenderer()
    {
        GameObject owner = new GameObject("Skin");
        SkinnedMeshRenderer renderer = (SkinnedMeshRenderer)owner.AddComponent(typeof(SkinnedMeshRenderer));
        QueltEngine.Object.DestroyImmediate(renderer);
        Transform[] bones = new Transform[1024];
        int raised = Loop(() => renderer.bones = bones);
        QueltEngine.Object.DestroyImmediate(owner);
        return raised;
    }

    public static int NamedClipThatIsNull()
    {
        GameObject owner = new GameObject("Animated");
        Animation animation = (Animation)owner.AddComponent(typeof(Animation));
        int raised = Loop(() => animation.AddClip(null, s_Long));
        QueltEngine.Object.DestroyImmediate(owner);
        return raised;
    }

    // An event method's event is read only; a script-made one is marked so here (and back, so that it
    // is freed).
    public static int TextOfReadOnlyEvent()
    {
        AnimationEvent e = new AnimationEvent();
        System.Reflection.FieldInfo source = typeof(AnimationEvent).GetField(
            "m_Source", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
        source.SetValue(e, 0);
        int raised = Loop(() => e.stringParameter = s_Long);
        source.SetValue(e, 1);
        return raised;
    }
}
}
