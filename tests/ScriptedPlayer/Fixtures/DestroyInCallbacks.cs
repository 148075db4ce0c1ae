using System;
using System.Collections;
using System.Collections.Generic;
using QueltEngine;

// The scripts of the table of callbacks that destroy (tests/ScriptedPlayer/DestroyInCallbacksTests.cpp,
// tests/ScriptedPlayer/destroy.json). QUELT_DESTROY_CASES lists the cases as "Callback/form,...". For each
// the driver builds a rig: game objects on which a Destroyer component, the first time the engine
// sends it that callback, logs "destroy: Callback/form called", destroys by its form and logs
// "destroy: Callback/form returned":
//   object      DestroyImmediate(gameObject)
//   component   DestroyImmediate(this)
//   walked      DestroyImmediate of what the engine walks besides it (the rig's `walked`: the next
//               component, a sibling, the renderer, the camera, another filter or script, the clip's state)
//   later       Destroy(gameObject)
//   deactivate  gameObject.active = false
// A callback name may carry a variant after a dot ("OnBecameInvisible.disabled": the same callback
// reached another way). A new callback adds a Destroyer subclass with it and a case in DestroyDriver.Build.
namespace QueltScriptedPlayerTest
{
public class Destroyer : MonoBehaviour
{
    public string caseName;
    public string form;
    public QueltEngine.Object walked;
    bool fired;

    // For callbacks that come while the component is added (Awake, OnEnable, OnValidate): the case
    // the driver is adding, taken by the first callback of a component that has none yet.
    public static string pendingCase;
    public static string pendingForm;
    public static QueltEngine.Object pendingWalked;

    // While set, lines are kept here instead of logged: the engine drops what is logged from within its
    // log callback.
    public static List<string> heldLines;

    // Every case whose callback has come, for the driver's network steps that wait for them.
    static readonly Dictionary<string, bool> s_Called = new Dictionary<string, bool>();
    public static bool WasCalled(string caseName) { return s_Called.ContainsKey(caseName); }

    public static void Log(string text)
    {
        if (heldLines != null)
            heldLines.Add(text);
        else
            Debug.Log("destroy: " + text);
    }

    protected void Hit()
    {
        if (caseName == null && pendingCase != null)
        {
            caseName = pendingCase;
            form = pendingForm;
            walked = pendingWalked;
        }
        if (fired || caseName == null)
            return;
        fired = true;
        string name = caseName;
        s_Called[name] = true;
        Log(name + " called");
        if (form == "object")
            DestroyImmediate(gameObject);
        else if (form == "component")
            DestroyImmediate(this);
        else if (form == "walked")
            DestroyWalked();
        else if (form == "later")
            Destroy(gameObject);
        else if (form == "deactivate")
            gameObject.active = false;
        Log(name + " returned");
    }

    protected virtual void DestroyWalked()
    {
        if (walked != null)
            DestroyImmediate(walked);
    }
}

public class DestroyInAwake : Destroyer { void Awake() { Hit(); } }
public class DestroyInOnEnable : Destroyer { void OnEnable() { Hit(); } }
public class DestroyInOnValidate : Destroyer { void OnValidate() { Hit(); } }
public class DestroyInStart : Destroyer { void Start() { Hit(); } }
public class DestroyInUpdate : Destroyer { void Update() { Hit(); } }
public class DestroyInFixedUpdate : Destroyer { void FixedUpdate() { Hit(); } }
public class DestroyInLateUpdate : Destroyer { void LateUpdate() { Hit(); } }
public class DestroyInOnDisable : Destroyer { void OnDisable() { Hit(); } }
public class DestroyInOnDestroy : Destroyer { void OnDestroy() { Hit(); } }
public class DestroyInMessage : Destroyer { void Ping() { Hit(); } }
public class DestroyInPageMessage : Destroyer { void OnPageNumber(int number) { Hit(); } }
public class DestroyInPointerArrive : Destroyer { void OnPointerArrive() { Hit(); } }
public class DestroyInPointerStay : Destroyer { void OnPointerStay() { Hit(); } }
public class DestroyInPointerLeave : Destroyer { void OnPointerLeave() { Hit(); } }
public class DestroyInPointerPress : Destroyer { void OnPointerPress() { Hit(); } }
public class DestroyInPointerHeld : Destroyer { void OnPointerHeld() { Hit(); } }
public class DestroyInPointerRelease : Destroyer { void OnPointerRelease() { Hit(); } }
// The engine's log callback (Application.RegisterLogCallback), called at the error line the engine logs
// while it walks the game object for a message: the message's call of Refused, which takes two
// parameters, is refused, and the callback destroys from within that line.
public class DestroyInLogCallback : Destroyer
{
    public static DestroyInLogCallback current;
    void Refused(int first, int second) {}
    public static void OnLog(string message, string stackTrace, LogType type)
    {
        DestroyInLogCallback target = current;
        if (target == null || message.IndexOf("Failed to call function Refused") < 0)
            return;
        current = null;
        target.Hit();
    }
}
public class DestroyInInvoke : Destroyer
{
    void Start() { Invoke("Later", 0.05f); }
    void Later() { Hit(); }
}
public class DestroyInCoroutine : Destroyer
{
    // What the coroutine waits for before the callback: "" (a frame), "seconds", "fixed", "endOfFrame",
    // "www" (a request to the test's server, QUELT_DESTROY_WEB_BASE), "keyboard" (an on-screen keyboard,
    // resumed once it is active), "asyncLoad" (an additive level load) or "bundleRequest" (a background
    // load of a downloaded bundle's entry).
    public string wait = "";
    void Start() { StartCoroutine(Run()); }
    IEnumerator Run()
    {
        if (wait == "seconds")
            yield return new WaitForSeconds(0.05f);
        else if (wait == "fixed")
            yield return new WaitForFixedUpdate();
        else if (wait == "endOfFrame")
            yield return new WaitForEndOfFrame();
        else if (wait == "www")
            yield return new WWW(DestroyWaits.WebBase() + "/plain");
        else if (wait == "keyboard")
        {
            // One keyboard at a time: opening one closes the one before, which would never be active again.
            int turn = DestroyWaits.TakeKeyboardTurn();
            while (!DestroyWaits.IsKeyboardTurn(turn))
                yield return null;
            iPhoneKeyboard keyboard = iPhoneKeyboard.Open(caseName);
            yield return keyboard;
            DestroyWaits.EndKeyboardTurn();
        }
        else if (wait == "asyncLoad")
        {
            yield return Application.LoadLevelAdditiveAsync(1);
            DestroyWaits.RemoveLoadedCameras();
        }
        else if (wait == "bundleRequest")
        {
            while (DestroyWaits.Bundle() == null)
                yield return null;
            yield return DestroyWaits.Bundle().LoadAsync("ships/lander", typeof(GameObject));
        }
        else
            yield return null;
        Hit();
        yield return null;
        Log(caseName + " resumed after");
    }
}

// What the engine's own waits need: the test's web server, one keyboard at a time, the bundle downloaded
// once for every bundle request, and the additively loaded level's cameras taken away again.
public static class DestroyWaits
{
    static int s_KeyboardTurns;
    static int s_KeyboardTurn;
    static WWW s_BundleDownload;
    static AssetBundle s_Bundle;

    public static string WebBase() { return System.Environment.GetEnvironmentVariable("QUELT_DESTROY_WEB_BASE") ?? ""; }

    public static int TakeKeyboardTurn() { return s_KeyboardTurns++; }
    public static bool IsKeyboardTurn(int turn) { return s_KeyboardTurn == turn; }
    public static void EndKeyboardTurn() { ++s_KeyboardTurn; }

    public static AssetBundle Bundle()
    {
        if (s_BundleDownload == null)
            s_BundleDownload = new WWW(WebBase() + "/ships");
        if (s_Bundle == null && s_BundleDownload.isDone)
            s_Bundle = s_BundleDownload.assetBundle;
        return s_Bundle;
    }

    public static void RemoveLoadedCameras()
    {
        foreach (QueltEngine.Object found in QueltEngine.Object.FindObjectsOfType(typeof(Camera)))
        {
            Camera camera = (Camera)found;
            if (camera != null && camera.name == "Level Camera")
                QueltEngine.Object.DestroyImmediate(camera.gameObject);
        }
    }
}

// A coroutine resumed from a wait that stops its object's coroutines (which cancels that wait) and
// starts another that waits the same way: the engine must resume the new wait, whatever address its
// record takes.
public class RestartingWaiter : MonoBehaviour
{
    public string wait;
    // How many waiters' second waits have been resumed (the driver waits for them all).
    public static int resumed;
    WWW m_Next;
    iPhoneKeyboard m_Keyboard;
    void Start() { StartCoroutine(First()); }
    // The waits are yielded from the resumed coroutine's own body (a nested enumerator would not be the
    // engine's wait); the second wait is made ready before the stop, so that its record is the first
    // made after the cancelled one is freed.
    IEnumerator First()
    {
        if (wait == "www")
            yield return new WWW(DestroyWaits.WebBase() + "/plain");
        else
        {
            int turn = DestroyWaits.TakeKeyboardTurn();
            while (!DestroyWaits.IsKeyboardTurn(turn))
                yield return null;
            m_Keyboard = iPhoneKeyboard.Open("restart");
            yield return m_Keyboard;
            DestroyWaits.EndKeyboardTurn();
        }
        m_Next = new WWW(DestroyWaits.WebBase() + "/plain");
        StopAllCoroutines();
        StartCoroutine(Second());
    }
    IEnumerator Second()
    {
        if (wait == "www")
            yield return m_Next;
        else
            yield return m_Keyboard;
        Destroyer.Log("restart " + wait + " resumed");
        ++resumed;
    }
}
// Waits on a request or a keyboard that end without resuming their coroutine: one stopped with all its
// object's coroutines while it waits, and one resumed once (the wait cancels itself then) that next
// waits far longer than the run; and a request wait that a stop by name leaves alone.
public class CancelledWaiter : MonoBehaviour
{
    public string wait;
    // How many of the waits that must resume have (the driver waits for them all).
    public static int resumed;
    IEnumerator Waiting(object on)
    {
        yield return on;
        Destroyer.Log("stopped " + wait + " resumed");
    }
    IEnumerator Once(object on)
    {
        yield return on;
        Destroyer.Log("once " + wait + " resumed");
        ++resumed;
        if (wait == "keyboard")
            DestroyWaits.EndKeyboardTurn();
        yield return new WaitForSeconds(100000);
        Destroyer.Log("once " + wait + " resumed again");
    }
    IEnumerator NotByName()
    {
        yield return new WWW(DestroyWaits.WebBase() + "/plain");
        Destroyer.Log("by name www resumed");
        ++resumed;
    }
    int m_Turn = -1, m_StoppedFrame = -1;
    void Start()
    {
        if (wait == "www")
        {
            StartCoroutine(Waiting(new WWW(DestroyWaits.WebBase() + "/plain")));
            StopAllCoroutines();
            StartCoroutine(Once(new WWW(DestroyWaits.WebBase() + "/plain")));
            StartCoroutine("NotByName");
            StopCoroutine("NotByName");
        }
        else
            m_Turn = DestroyWaits.TakeKeyboardTurn(); // one keyboard at a time: opening one closes the one before
    }
    // The stopped keyboard stays open (and active) for some frames before the next one opens. The turn
    // before is the restarting waiter's, which ends it before its second wait on the same keyboard:
    // that wait must be resumed before a keyboard is opened here (both restarting waiters resumed).
    void Update()
    {
        if (m_Turn < 0 || !DestroyWaits.IsKeyboardTurn(m_Turn) || RestartingWaiter.resumed < 2)
            return;
        if (m_StoppedFrame < 0)
        {
            StartCoroutine(Waiting(iPhoneKeyboard.Open("stopped")));
            StopAllCoroutines();
            m_StoppedFrame = Time.frameCount;
        }
        else if (Time.frameCount == m_StoppedFrame + 5)
        {
            StartCoroutine(Once(iPhoneKeyboard.Open("once")));
            m_Turn = -1;
        }
    }
}
public class DestroyInBecameVisible : Destroyer { void OnBecameVisible() { Hit(); } }
public class DestroyInBecameInvisible : Destroyer { void OnBecameInvisible() { Hit(); } }
public class DestroyInWillRenderObject : Destroyer { void OnWillRenderObject() { Hit(); } }
public class DestroyInPreCull : Destroyer { void OnPreCull() { Hit(); } }
public class DestroyInPreRender : Destroyer { void OnPreRender() { Hit(); } }
public class DestroyInPostRender : Destroyer { void OnPostRender() { Hit(); } }
public class DestroyInRenderObject : Destroyer { void OnRenderObject() { Hit(); } }
public class DestroyInRenderImage : Destroyer
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Hit();
        Graphics.Blit(source, destination);
    }
}
public class DestroyInGUI : Destroyer { void OnGUI() { Hit(); } }
public class DestroyInCollisionEnter : Destroyer { void OnCollisionEnter(Collision c) { Hit(); } }
public class DestroyInCollisionStay : Destroyer { void OnCollisionStay(Collision c) { Hit(); } }
public class DestroyInCollisionExit : Destroyer { void OnCollisionExit(Collision c) { Hit(); } }
public class DestroyInTriggerEnter : Destroyer { void OnTriggerEnter(Collider c) { Hit(); } }
public class DestroyInTriggerStay : Destroyer { void OnTriggerStay(Collider c) { Hit(); } }
public class DestroyInTriggerExit : Destroyer { void OnTriggerExit(Collider c) { Hit(); } }
public class DestroyInParticleCollision : Destroyer { void OnParticleCollision(GameObject other) { Hit(); } }
public class DestroyInControllerColliderHit : Destroyer { void OnControllerColliderHit(ControllerColliderHit hit) { Hit(); } }
public class DestroyInJointBreak : Destroyer { void OnJointBreak(float impulse) { Hit(); } }
public class DestroyInLevelWasLoaded : Destroyer { void OnLevelWasLoaded(int level) { Hit(); } }
public class DestroyInApplicationPause : Destroyer { void OnApplicationPause(bool paused) { Hit(); } }
public class DestroyInApplicationQuit : Destroyer { void OnApplicationQuit() { Hit(); } }
// A full-screen movie's pause, heard from within the driver's call that plays it, and its resume once
// the movie has played.
public class DestroyInMoviePause : Destroyer { void OnApplicationPause(bool paused) { if (paused) Hit(); } }
public class DestroyInMovieResume : Destroyer { void OnApplicationPause(bool paused) { if (!paused) Hit(); } }
public class DestroyInServerInitialized : Destroyer { void OnServerInitialized(NetworkPlayer p) { Hit(); } }
public class DestroyInMasterServerEvent : Destroyer { void OnMasterServerEvent(MasterServerEvent happened) { Hit(); } }
public class DestroyInFailedToConnectToMasterServer : Destroyer
{
    void OnFailedToConnectToMasterServer(NetworkConnectionError error) { Hit(); }
}
public class DestroyInDisconnectedFromMasterServer : Destroyer
{
    void OnDisconnectedFromMasterServer(NetworkDisconnection reason) { Hit(); }
}
// On the copy Network.Instantiate makes (destroy.json's network-instantiable prefab): the case is the one
// pending while the driver instantiates; the walked script is the copy's listener after it.
public class DestroyInNetworkInstantiate : Destroyer
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        // A copy's serialized case is an empty text, not null.
        if (string.IsNullOrEmpty(caseName))
        {
            caseName = pendingCase;
            form = pendingForm;
        }
        Hit();
    }
    protected override void DestroyWalked()
    {
        QueltEngine.Object next = GetComponent(typeof(Listener));
        if (next != null)
            DestroyImmediate(next);
    }
}
public class DestroyInRPC : Destroyer
{
    [RPC]
    void Boom(NetworkMessageInfo info) { Hit(); }
    // What the remote rig sends the joined peer, which calls Boom back on its view.
    [RPC]
    void Echo() {}
}
public class DestroyInPlayerConnected : Destroyer { void OnPlayerConnected(NetworkPlayer p) { Hit(); } }
public class DestroyInPlayerDisconnected : Destroyer { void OnPlayerDisconnected(NetworkPlayer p) { Hit(); } }
public class DestroyInConnectedToServer : Destroyer { void OnConnectedToServer() { Hit(); } }
public class DestroyInFailedToConnect : Destroyer { void OnFailedToConnect(NetworkConnectionError error) { Hit(); } }
// Observed by its rig's view (reliable delta): writes its state each send pass of the hosting player
// while a peer is joined; its walked object is that view. It destroys in the second pass, the first
// that compares with the state sent before, between two values.
public class DestroyInSerializeNetworkView : Destroyer
{
    int number = 7;
    int more = 8;
    int passes;
    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref number);
        if (++passes >= 2)
            Hit();
        stream.Serialize(ref more);
    }
}
public class DestroyInDisconnectedFromServer : Destroyer
{
    void OnDisconnectedFromServer(NetworkDisconnection reason) { Hit(); }
}

// The animation event's handler; its walked object is the clip of another state that stopped in the
// same walk: the form removes that clip's state from the component.
public class DestroyInAnimationEvent : Destroyer
{
    void Fire() { Hit(); }
    protected override void DestroyWalked()
    {
        Animation anim = (Animation)GetComponent(typeof(Animation));
        if (anim != null && walked != null)
            anim.RemoveClip((AnimationClip)walked);
    }
}

// The drawing paths that call scripts mid-draw. A camera's own script during a render into a cube map
// (the driver's RenderToCubemap), into a render texture or of a camera that draws a queued mesh: its
// walked object is what that draw works with (the camera's target as it is during the call, or the
// queued mesh), looked up when the callback comes.
public class DestroyInCameraDraw : Destroyer
{
    // "OnPreCull", "OnPreRender", "OnPostRender" or "OnRenderImage": the callback that destroys.
    public string heard;
    public bool walkTarget = true;
    void OnPreCull() { if (heard == "OnPreCull") Hit(); }
    void OnPreRender() { if (heard == "OnPreRender") Hit(); }
    void OnPostRender() { if (heard == "OnPostRender") Hit(); }
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (heard == "OnRenderImage")
            Hit();
        Graphics.Blit(source, destination);
    }
    protected override void DestroyWalked()
    {
        Camera cam = (Camera)GetComponent(typeof(Camera));
        QueltEngine.Object target = walkTarget && cam != null ? (QueltEngine.Object)cam.targetTexture : walked;
        if (target != null)
            DestroyImmediate(target);
    }
}
// A renderer's script during a cube render, or during a projector's cull (whose visibility notice comes
// from inside the render loop): its walked object is the cube render's target, the projector's material,
// the material of a renderer drawn after the projector, or the projector itself. OnRenderObject is heard only while the driver
// renders the rig's own cube (every camera sends it to every script).
public class DestroyInDrawnRenderer : Destroyer
{
    public string heard;
    public static string cubeRendering;
    void OnBecameVisible() { if (heard == "OnBecameVisible") Hit(); }
    void OnWillRenderObject() { if (heard == "OnWillRenderObject") Hit(); }
    void OnRenderObject() { if (heard == "OnRenderObject" && cubeRendering == caseName) Hit(); }
}
// Queues a mesh for its camera each frame (Graphics.DrawMesh), the camera's script destroying it.
public class DrawMeshQueuer : MonoBehaviour
{
    public Mesh mesh;
    public Material material;
    public Camera eye;
    void Update()
    {
        if (mesh != null && material != null && eye != null)
            Graphics.DrawMesh(mesh, eye.transform.position + new Vector3(0, 0, 5), Quaternion.identity, material, 0, eye);
    }
}
// Hears what the rig's Destroyer hears, after it (component order) or elsewhere.
public class Listener : MonoBehaviour
{
    public string caseName;
    public string label;
    void Ping() { Destroyer.Log(caseName + " heard " + label); }
}

// Another script of the same kind that the engine walks: an image filter after the destroyer's, an
// OnRenderObject or OnGUI script after it.
public class FilterBystander : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Graphics.Blit(source, destination); }
}
public class RenderObjectBystander : MonoBehaviour { void OnRenderObject() {} }
public class GUIBystander : MonoBehaviour { void OnGUI() {} }

// Builds the rigs of QUELT_DESTROY_CASES, brings their callbacks about frame by frame and logs
// "destroy: frame N" at the frames below, the last one after the level load. The network cases come
// last (kNetworkFrame on), each step once what it follows has happened, and the driver quits the player
// when they are done.
public class DestroyDriver : MonoBehaviour
{
    public GameObject fountain;
    public GameObject burst;
    public GameObject animated;
    public GameObject skinned;
    public GameObject netCopy;

    // A step the driver takes at a frame for a rig.
    class Step
    {
        public int frame;
        public System.Action action;
    }

    const int kTriggerFrame = 6;
    const int kExitFrame = 14;
    const int kLevelFrame = 22;
    const int kLastFrame = 26;
    // After the pointer's frames, so that nothing else hears the movie's pause.
    const int kMovieFrame = 58;
    // After the movie has played: from here on only the network cases run, for as many frames as their
    // peers take (the test's --frames only bounds a hang).
    const int kNetworkFrame = 68;
    readonly List<Step> steps = new List<Step>();
    int visibleSlot;
    int remoteSlot;
    bool loadLevel;
    readonly List<string> unknown = new List<string>();

    void Start()
    {
        DontDestroyOnLoad(gameObject);
        string cases = System.Environment.GetEnvironmentVariable("QUELT_DESTROY_CASES");
        int count = 0;
        foreach (string entry in (cases ?? "").Split(','))
        {
            int slash = entry.IndexOf('/');
            if (slash <= 0)
                continue;
            if (!Build(entry.Substring(0, slash), entry.Substring(slash + 1), entry))
                unknown.Add(entry);
            ++count;
        }
        foreach (string entry in unknown)
            Destroyer.Log("no rig for " + entry);
        Destroyer.Log("built " + count);
        // The waits that restart after their own cancel (a request, and a keyboard after the rigs' ones),
        // kept through the level load like the waited rigs.
        foreach (string wait in new string[] { "www", "keyboard" })
        {
            GameObject waiter = Make("Restart " + wait, RemoteSpot(), true);
            DontDestroyOnLoad(waiter);
            ((RestartingWaiter)waiter.AddComponent(typeof(RestartingWaiter))).wait = wait;
            ++restartWaiters;
            GameObject cancelled = Make("Cancelled " + wait, RemoteSpot(), true);
            DontDestroyOnLoad(cancelled);
            ((CancelledWaiter)cancelled.AddComponent(typeof(CancelledWaiter))).wait = wait;
            cancelledResumes += wait == "www" ? 2 : 1;
        }
    }

    void Update()
    {
        int frame = Time.frameCount;
        foreach (Step step in steps.ToArray())
        {
            if (step.frame == frame)
                step.action();
        }
        if (frame == kTriggerFrame || frame == kLastFrame)
            Destroyer.Log("frame " + frame);
        StopHostingWhenDue(frame);
        JoinWhenDue(frame);
        AskJoinerToLeaveWhenDue();
        QuitWhenDone(frame);
        if (frame == kLevelFrame && loadLevel)
            Application.LoadLevel(1);
        AimPointer();
    }

    void At(int frame, System.Action action)
    {
        Step step = new Step();
        step.frame = frame;
        step.action = action;
        steps.Add(step);
    }

    // A rig of a waited case: far below everything, and kept through the level load, which its callback
    // may come after.
    GameObject WaitedRig(string caseName)
    {
        GameObject rig = Make(caseName, RemoteSpot(), true);
        DontDestroyOnLoad(rig);
        waitedCases.Add(caseName);
        return rig;
    }

    // In front of the main camera (at the origin, looking along +z), one spot per rig.
    Vector3 VisibleSpot()
    {
        int slot = visibleSlot++;
        return new Vector3((slot % 9 - 4) * 1.2f, (slot / 9 % 9 - 4) * 1.2f, 30);
    }

    // Far below everything the cameras see, each rig on its own ground.
    Vector3 RemoteSpot()
    {
        int slot = remoteSlot++;
        return new Vector3(slot * 20, -500, 0);
    }

    static GameObject Make(string name, Vector3 position, bool active)
    {
        GameObject gameObject = new GameObject(name);
        gameObject.transform.position = position;
        gameObject.active = active;
        return gameObject;
    }

    // Adds the destroyer with its case already known to the callbacks that come while it is added.
    static Destroyer Add(GameObject gameObject, Type type, string caseName, string form, QueltEngine.Object walked)
    {
        Destroyer.pendingCase = caseName;
        Destroyer.pendingForm = form;
        Destroyer.pendingWalked = walked;
        Destroyer destroyer = (Destroyer)gameObject.AddComponent(type);
        Destroyer.pendingCase = null;
        Destroyer.pendingForm = null;
        Destroyer.pendingWalked = null;
        if (destroyer != null)
        {
            destroyer.caseName = caseName;
            destroyer.form = form;
            destroyer.walked = walked;
        }
        return destroyer;
    }

    static Listener Listen(GameObject gameObject, string caseName, string label)
    {
        Listener listener = (Listener)gameObject.AddComponent(typeof(Listener));
        listener.caseName = caseName;
        listener.label = label;
        return listener;
    }

    static readonly Dictionary<string, Type> kSimple = new Dictionary<string, Type> {
        { "Start", typeof(DestroyInStart) },
        { "Update", typeof(DestroyInUpdate) },
        { "FixedUpdate", typeof(DestroyInFixedUpdate) },
        { "LateUpdate", typeof(DestroyInLateUpdate) },
        { "Invoke", typeof(DestroyInInvoke) },
        { "Coroutine", typeof(DestroyInCoroutine) },
        { "Coroutine.seconds", typeof(DestroyInCoroutine) },
        { "Coroutine.fixed", typeof(DestroyInCoroutine) },
        { "Coroutine.endOfFrame", typeof(DestroyInCoroutine) },
        { "Coroutine.www", typeof(DestroyInCoroutine) },
        { "Coroutine.keyboard", typeof(DestroyInCoroutine) },
        { "Coroutine.asyncLoad", typeof(DestroyInCoroutine) },
        { "Coroutine.bundleRequest", typeof(DestroyInCoroutine) },
    };

    static readonly Dictionary<string, Type> kPhysics = new Dictionary<string, Type> {
        { "OnCollisionEnter", typeof(DestroyInCollisionEnter) },
        { "OnCollisionStay", typeof(DestroyInCollisionStay) },
        { "OnCollisionExit", typeof(DestroyInCollisionExit) },
        { "OnTriggerEnter", typeof(DestroyInTriggerEnter) },
        { "OnTriggerStay", typeof(DestroyInTriggerStay) },
        { "OnTriggerExit", typeof(DestroyInTriggerExit) },
    };

    static readonly Dictionary<string, Type> kCamera = new Dictionary<string, Type> {
        { "OnPreCull", typeof(DestroyInPreCull) },
        { "OnPreRender", typeof(DestroyInPreRender) },
        { "OnPostRender", typeof(DestroyInPostRender) },
    };

    static readonly Dictionary<string, Type> kEveryone = new Dictionary<string, Type> {
        { "OnLevelWasLoaded", typeof(DestroyInLevelWasLoaded) },
        { "OnApplicationPause", typeof(DestroyInApplicationPause) },
        { "OnApplicationQuit", typeof(DestroyInApplicationQuit) },
        { "OnServerInitialized", typeof(DestroyInServerInitialized) },
        { "OnDisconnectedFromServer", typeof(DestroyInDisconnectedFromServer) },
        { "OnPlayerConnected", typeof(DestroyInPlayerConnected) },
        { "OnPlayerDisconnected", typeof(DestroyInPlayerDisconnected) },
        { "OnConnectedToServer", typeof(DestroyInConnectedToServer) },
        { "OnFailedToConnect", typeof(DestroyInFailedToConnect) },
        { "OnMasterServerEvent", typeof(DestroyInMasterServerEvent) },
        { "OnFailedToConnectToMasterServer", typeof(DestroyInFailedToConnectToMasterServer) },
        { "OnDisconnectedFromMasterServer", typeof(DestroyInDisconnectedFromMasterServer) },
    };

    bool registering;

    // A registration without a game type is refused at once with event 0, sent to everyone.
    void RegisterOnce()
    {
        if (registering)
            return;
        registering = true;
        At(kNetworkFrame, () => MasterServer.RegisterHost("", "no game type"));
    }

    bool hosting;
    bool askingHostServer;
    bool hostServerConnected;
    bool stopped;

    // The master server's connection messages: a query to the broadcast address is refused at once (a
    // failed connect);
    // then this player's own game server stands in for a master server, taking the query's connection,
    // and hosting stops only once that connection is up, which ends it with a notice (a disconnection).
    void AskHostServerOnce()
    {
        if (askingHostServer)
            return;
        askingHostServer = true;
        HostOnce();
        At(kNetworkFrame, () =>
        {
            // Registered here, after the log-callback rigs' own callbacks of the trigger frame.
            Application.RegisterLogCallback((text, trace, type) =>
            {
                if (text.StartsWith("Connected to master server at"))
                    hostServerConnected = true;
            });
            MasterServer.ipAddress = "255.255.255.255";
            MasterServer.RequestHostList("refused at once");
        });
        At(kNetworkFrame + 1, () =>
        {
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = Network.player.port;
            MasterServer.RequestHostList("taken by the game server");
        });
    }

    // Hosting stops once the steps of its first two frames have run, the master server's connection is
    // up and the joined peer has left.
    void StopHostingWhenDue(int frame)
    {
        if (!hosting || stopped || frame < kNetworkFrame + 2)
            return;
        if ((askingHostServer && !hostServerConnected) || awaitingJoiner)
            return;
        stopped = true;
        stoppedFrame = frame;
        Network.Disconnect();
    }

    // The pointer rigs: destroy-input.txt touches the middle of the screen in the frames after the level
    // load, pressed and let go in turn, from the first press on. One rig a frame lies under the middle of
    // a camera of its own that the driver aims in the frame before (counted from the first press, as the
    // paused frames do not count). A rig under a pressed frame hears all six messages
    // (press, held, arrive and stay; release and leave the frame after), so the press kinds take those
    // frames and the others the frames between. The rigs lie far from everything else, on a layer only
    // the pointer camera sees, and survive the level load.
    const int kPointerLayer = 8;
    static readonly Dictionary<string, Type> kPointer = new Dictionary<string, Type> {
        { "OnPointerArrive", typeof(DestroyInPointerArrive) },
        { "OnPointerStay", typeof(DestroyInPointerStay) },
        { "OnPointerLeave", typeof(DestroyInPointerLeave) },
        { "OnPointerPress", typeof(DestroyInPointerPress) },
        { "OnPointerHeld", typeof(DestroyInPointerHeld) },
        { "OnPointerRelease", typeof(DestroyInPointerRelease) },
    };
    Camera pointerCamera;
    int firstPressFrame = -1;
    int pressedSlots;
    int releasedSlots;

    void BuildPointer(Type type, bool pressed, string caseName, string form)
    {
        if (pointerCamera == null)
        {
            GameObject eye = Make("PointerCamera", new Vector3(5000, 0, 0), true);
            DontDestroyOnLoad(eye);
            pointerCamera = (Camera)eye.AddComponent(typeof(Camera));
            pointerCamera.depth = 100;
            pointerCamera.clearFlags = CameraClearFlags.DepthOnly;
            pointerCamera.cullingMask = 1 << kPointerLayer;
            pointerCamera.farClipPlane = 20;
        }
        int slot = pressed ? 2 * pressedSlots++ : 2 * releasedSlots++ + 1;
        Vector3 spot = new Vector3(5000 + 10 * slot, 0, 10);
        GameObject rig = Make(caseName, spot, true);
        rig.layer = kPointerLayer;
        DontDestroyOnLoad(rig);
        BoxCollider box = (BoxCollider)rig.AddComponent(typeof(BoxCollider));
        Add(rig, type, caseName, form, box);
    }

    // Aims the pointer camera at the spot of the next frame's rig (past the last one, at none).
    void AimPointer()
    {
        if (pointerCamera == null)
            return;
        if (firstPressFrame < 0 && Input.GetMouseButtonDown(0))
            firstPressFrame = Time.frameCount;
        if (firstPressFrame >= 0)
            pointerCamera.transform.position = new Vector3(5000 + 10 * (Time.frameCount + 1 - firstPressFrame), 0, 0);
    }

    // On a port of the system's choice, which the test's joining peer reads from the line logged here.
    void HostOnce()
    {
        if (hosting)
            return;
        hosting = true;
        At(kNetworkFrame, () =>
        {
            Network.InitializeServer(4, 0);
            Destroyer.Log("hosting on port " + Network.player.port);
        });
    }

    static int PortSetting(string name)
    {
        int port;
        return int.TryParse(System.Environment.GetEnvironmentVariable(name) ?? "", out port) ? port : 0;
    }

    // The second peers are the test process's (DestroyInCallbacksTests.cpp): while this player hosts, a
    // peer joins on the port logged and leaves when asked (OnPlayerConnected, OnPlayerDisconnected, and
    // OnSerializeNetworkView and the remote calls between them);
    // once hosting has stopped, this player connects to a full server (OnFailedToConnect) and then to
    // one that takes it (OnConnectedToServer), and leaves. Each step waits for the message it follows,
    // however many frames it takes to come.
    bool awaitingJoiner;
    bool joining;
    int stoppedFrame;
    int joinStep; // 0 not yet, 1 connecting to the full server, 2 failed there, 3 connecting to the
                  // taking one, 4 connected, 5 left

    bool joinerConnected;
    bool echoed;
    bool leaveAsked;
    NetworkView leaveView;
    readonly List<NetworkView> echoViews = new List<NetworkView>();
    // The cases that need the peer joined: it is asked to leave once they have all been called.
    readonly List<string> joinerCases = new List<string>();
    // The cases whose callback follows work outside the frames (the test's peers and web server, a
    // loading thread, the movie), each heard whenever that work is done: the player quits once they have
    // all been called and the network steps are done, or, should something hang, after kHangSeconds of
    // waiting.
    readonly List<string> waitedCases = new List<string>();
    int restartWaiters;
    int cancelledResumes;
    const double kHangSeconds = 120;
    readonly System.Diagnostics.Stopwatch waiting = new System.Diagnostics.Stopwatch();
    bool quitting;

    // The joined peer is asked to call back on the remote rigs' views, and to leave once they have heard
    // it and the observed rigs have written their states (send passes while it is joined).
    void OnPlayerConnected(NetworkPlayer player) { joinerConnected = true; }
    void OnPlayerDisconnected(NetworkPlayer player) { awaitingJoiner = false; }
    [RPC]
    void LeaveNow() {}
    void AskJoinerToLeaveWhenDue()
    {
        if (!joinerConnected || leaveAsked)
            return;
        if (!echoed)
        {
            echoed = true;
            foreach (NetworkView view in echoViews)
            {
                if (view == null)
                    continue;
                view.viewID = Network.AllocateViewID();
                view.RPC("Echo", RPCMode.Others);
            }
        }
        if (!AllCalled(joinerCases))
            return;
        leaveAsked = true;
        if (leaveView == null)
        {
            leaveView = (NetworkView)gameObject.AddComponent(typeof(NetworkView));
            leaveView.stateSynchronization = NetworkStateSynchronization.Off;
        }
        leaveView.RPC("LeaveNow", RPCMode.Others);
    }

    static bool AllCalled(List<string> cases)
    {
        foreach (string caseName in cases)
            if (!Destroyer.WasCalled(caseName))
                return false;
        return true;
    }

    // From the network frame on, once hosting and joining are over, every waited case has been called (a
    // message may come some frames after the step that causes it) and the restarted waits resumed.
    void QuitWhenDone(int frame)
    {
        if (quitting || frame < kNetworkFrame)
            return;
        waiting.Start();
        bool networkDone = !hosting || (stopped && (!joining || joinStep == 5));
        if (!networkDone || !AllCalled(waitedCases) || RestartingWaiter.resumed < restartWaiters ||
            CancelledWaiter.resumed < cancelledResumes)
        {
            if (waiting.Elapsed.TotalSeconds < kHangSeconds)
                return;
            string missing = "network steps " + networkDone + ", restarted waits " + RestartingWaiter.resumed +
                             ", waits after cancels " + CancelledWaiter.resumed;
            foreach (string caseName in waitedCases)
                if (!Destroyer.WasCalled(caseName))
                    missing += ", " + caseName;
            Destroyer.Log("gave up waiting: " + missing);
        }
        quitting = true;
        Application.Quit();
    }
    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (joinStep == 1)
            joinStep = 2;
    }
    void OnConnectedToServer()
    {
        if (joinStep == 3)
            joinStep = 4;
    }

    void JoinWhenDue(int frame)
    {
        if (!joining || !stopped || frame <= stoppedFrame)
            return;
        if (joinStep == 0)
        {
            joinStep = 1;
            Network.Connect("127.0.0.1", PortSetting("QUELT_DESTROY_FULL_PORT"));
        }
        else if (joinStep == 2)
        {
            joinStep = 3;
            Network.Connect("127.0.0.1", PortSetting("QUELT_DESTROY_TAKING_PORT"));
        }
        else if (joinStep == 4)
        {
            joinStep = 5;
            Network.Disconnect();
        }
    }

    // The movie rows' rigs are made in the frame the movie plays (earlier ones would hear the focus
    // pause first), then one movie of the bundle (tests/Support/make_movies.sh's short.mp4) plays for all.
    readonly List<System.Action> movieRigs = new List<System.Action>();

    void BuildMovie(Type type, string caseName, string form)
    {
        if (movieRigs.Count == 0)
        {
            At(kMovieFrame, () =>
            {
                foreach (System.Action build in movieRigs)
                    build();
                iPhoneUtils.PlayMovie("short.mp4", Color.black);
            });
        }
        waitedCases.Add(caseName);
        movieRigs.Add(() =>
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            Add(rig, type, caseName, form, Listen(rig, caseName, "bystander"));
        });
    }

    // Makes the rig of one case; false for a callback it does not know.
    bool Build(string callback, string form, string caseName)
    {
        Type type;
        if (kSimple.TryGetValue(callback, out type))
        {
            int dot = callback.IndexOf('.');
            string wait = dot > 0 ? callback.Substring(dot + 1) : "";
            // The waits for work outside the frames; the others are counted in frames of the player's clock.
            bool outside = wait == "www" || wait == "keyboard" || wait == "asyncLoad" || wait == "bundleRequest";
            GameObject rig = outside ? WaitedRig(caseName) : Make(caseName, RemoteSpot(), true);
            Destroyer destroyer = Add(rig, type, caseName, form, Listen(rig, caseName, "bystander"));
            if (destroyer is DestroyInCoroutine)
                ((DestroyInCoroutine)destroyer).wait = wait;
            return true;
        }
        if (kEveryone.TryGetValue(callback, out type))
        {
            // Survives the level load, as does the driver, to hear the messages sent to everyone.
            GameObject rig = Make(caseName, RemoteSpot(), true);
            DontDestroyOnLoad(rig);
            Add(rig, type, caseName, form, Listen(rig, caseName, "bystander"));
            if (callback == "OnLevelWasLoaded")
                loadLevel = true;
            // The network messages: this player hosts a game, then stops it.
            bool network = true;
            if (callback.StartsWith("OnServerInitialized") || callback.StartsWith("OnDisconnectedFromServer"))
                HostOnce();
            else if (callback.StartsWith("OnPlayer"))
            {
                HostOnce();
                awaitingJoiner = true;
            }
            else if (callback == "OnConnectedToServer" || callback == "OnFailedToConnect")
            {
                HostOnce();
                joining = true;
            }
            else if (callback == "OnMasterServerEvent")
                RegisterOnce();
            else if (callback.EndsWith("MasterServer"))
                AskHostServerOnce();
            else
                network = false;
            if (network)
                waitedCases.Add(caseName);
            return true;
        }
        if (callback == "OnApplicationPause.movie" || callback == "OnApplicationPause.movieEnd")
        {
            BuildMovie(callback == "OnApplicationPause.movie" ? typeof(DestroyInMoviePause) : typeof(DestroyInMovieResume),
                       caseName, form);
            return true;
        }
        if (kPhysics.TryGetValue(callback, out type))
        {
            BuildPhysics(type, callback.StartsWith("OnTrigger"), callback.EndsWith("Exit"), caseName, form);
            return true;
        }
        if (kPointer.TryGetValue(callback, out type))
        {
            bool pressed = callback == "OnPointerPress" || callback == "OnPointerHeld" || callback == "OnPointerRelease";
            BuildPointer(type, pressed, caseName, form);
            return true;
        }
        if (kCamera.TryGetValue(callback, out type))
        {
            GameObject rig = Make(caseName, new Vector3(0, 500, 0), true);
            Camera cam = (Camera)rig.AddComponent(typeof(Camera));
            cam.rect = new Rect(0, 0, 0.1f, 0.1f);
            cam.clearFlags = CameraClearFlags.DepthOnly;
            Add(rig, type, caseName, form, cam);
            return true;
        }
        if (BuildDrawingPath(callback, form, caseName))
            return true;
        switch (callback)
        {
        case "Awake":
        case "OnEnable":
        case "OnValidate":
        {
            // Added to an active game object: the callback comes inside AddComponent.
            GameObject rig = Make(caseName, RemoteSpot(), true);
            Listener next = Listen(rig, caseName, "bystander");
            Type added = callback == "Awake" ? typeof(DestroyInAwake)
                         : callback == "OnEnable" ? typeof(DestroyInOnEnable) : typeof(DestroyInOnValidate);
            Add(rig, added, caseName, form, next);
            return true;
        }
        case "Awake.activate":
        case "OnEnable.activate":
        {
            // Activation walks the components: the destroyer's callback comes first, the next component
            // is the walked one.
            GameObject rig = Make(caseName, RemoteSpot(), false);
            Type added = callback == "Awake.activate" ? typeof(DestroyInAwake) : typeof(DestroyInOnEnable);
            Destroyer destroyer = Add(rig, added, caseName, form, null);
            destroyer.walked = Listen(rig, caseName, "bystander");
            At(kTriggerFrame, () => { if (rig != null) rig.active = true; });
            return true;
        }
        case "OnDisable":
        case "OnDisable.enabled":
        case "OnDestroy":
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            Type added = callback == "OnDestroy" ? typeof(DestroyInOnDestroy) : typeof(DestroyInOnDisable);
            Destroyer destroyer = Add(rig, added, caseName, form, null);
            destroyer.walked = Listen(rig, caseName, "bystander");
            if (callback == "OnDestroy")
                At(kTriggerFrame, () => { if (rig != null) DestroyImmediate(rig); });
            else if (callback == "OnDisable")
                At(kTriggerFrame, () => { if (rig != null) rig.active = false; });
            else
                At(kTriggerFrame, () => { if (destroyer != null) destroyer.enabled = false; });
            return true;
        }
        case "RPC":
        {
            // A call by name to all runs on the hosting player first, before it is kept in the buffer.
            GameObject rig = WaitedRig(caseName);
            rig.AddComponent(typeof(NetworkView));
            Add(rig, typeof(DestroyInRPC), caseName, form, Listen(rig, caseName, "bystander"));
            HostOnce();
            At(kNetworkFrame + 1, () => { if (rig != null) rig.networkView.RPC("Boom", RPCMode.BufferedAll); });
            return true;
        }
        case "OnSerializeNetworkView":
        {
            // Sent while the test process's peer is joined to this player's game.
            GameObject rig = WaitedRig(caseName);
            NetworkView view = (NetworkView)rig.AddComponent(typeof(NetworkView));
            Destroyer destroyer = Add(rig, typeof(DestroyInSerializeNetworkView), caseName, form, view);
            Listen(rig, caseName, "bystander");
            view.stateSynchronization = NetworkStateSynchronization.ReliableDeltaCompressed;
            view.observed = destroyer;
            HostOnce();
            awaitingJoiner = true;
            joinerCases.Add(caseName);
            return true;
        }
        case "RPC.remote":
        {
            // The same call arriving from the joined peer: the rig's view asks it by "Echo" and it
            // calls "Boom" back on that view (DestroyInCallbacksTests.cpp).
            GameObject rig = WaitedRig(caseName);
            NetworkView view = (NetworkView)rig.AddComponent(typeof(NetworkView));
            view.stateSynchronization = NetworkStateSynchronization.Off;
            Add(rig, typeof(DestroyInRPC), caseName, form, Listen(rig, caseName, "bystander"));
            echoViews.Add(view);
            HostOnce();
            awaitingJoiner = true;
            joinerCases.Add(caseName);
            return true;
        }
        case "OnNetworkInstantiate":
        {
            // The hosting player makes the copy itself; its destroyer hears the callback inside the call.
            HostOnce();
            waitedCases.Add(caseName);
            At(kNetworkFrame + 1, () =>
            {
                Destroyer.pendingCase = caseName;
                Destroyer.pendingForm = form;
                GameObject copy = (GameObject)Network.Instantiate(netCopy, RemoteSpot(), Quaternion.identity, 0);
                Destroyer.pendingCase = null;
                Destroyer.pendingForm = null;
                Destroyer.Log(caseName + " instantiated " + (copy != null));
            });
            return true;
        }
        case "PageMessage":
        {
            // The input file's page records name these objects by path ("PageTarget-" + form).
            GameObject rig = Make("PageTarget-" + form, RemoteSpot(), true);
            Destroyer destroyer = Add(rig, typeof(DestroyInPageMessage), caseName, form, null);
            destroyer.walked = Listen(rig, caseName, "bystander");
            return true;
        }
        case "LogCallback":
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            DestroyInLogCallback destroyer =
                (DestroyInLogCallback)Add(rig, typeof(DestroyInLogCallback), caseName, form, null);
            destroyer.walked = Listen(rig, caseName, "bystander");
            At(kTriggerFrame, () => {
                if (rig == null)
                    return;
                Destroyer.heldLines = new List<string>();
                DestroyInLogCallback.current = destroyer;
                Application.RegisterLogCallback(DestroyInLogCallback.OnLog);
                rig.SendMessage("Refused");
                Application.RegisterLogCallback(null);
                DestroyInLogCallback.current = null;
                List<string> lines = Destroyer.heldLines;
                Destroyer.heldLines = null;
                foreach (string line in lines)
                    Destroyer.Log(line);
                // The code that logged may still use what it logged about: an immediate destruction from
                // the callback waits for the frame's delayed step.
                QueltEngine.Object target = form == "object" ? (QueltEngine.Object)rig
                                          : form == "component" ? (QueltEngine.Object)destroyer
                                          : form == "walked" ? destroyer.walked : null;
                if (target != null)
                    Destroyer.Log(caseName + " whole after the line");
                At(kTriggerFrame + 2, () => {
                    if (target == null && form != "later")
                        Destroyer.Log(caseName + " gone by the next frames");
                });
            });
            return true;
        }
        case "SendMessage":
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            Destroyer destroyer = Add(rig, typeof(DestroyInMessage), caseName, form, null);
            destroyer.walked = Listen(rig, caseName, "bystander");
            At(kTriggerFrame, () => { if (rig != null) rig.SendMessage("Ping"); });
            return true;
        }
        case "BroadcastMessage":
        {
            // Root with the children A (the destroyer), B and C: every one that lives hears it.
            GameObject root = Make(caseName, RemoteSpot(), true);
            Listen(root, caseName, "Root");
            GameObject[] children = new GameObject[3];
            string[] labels = { "A", "B", "C" };
            for (int i = 0; i < 3; ++i)
            {
                children[i] = Make(caseName + " " + labels[i], root.transform.position, true);
                children[i].transform.parent = root.transform;
                Listen(children[i], caseName, labels[i]);
            }
            Add(children[0], typeof(DestroyInMessage), caseName, form, children[1]);
            At(kTriggerFrame, () => { if (root != null) root.BroadcastMessage("Ping"); });
            return true;
        }
        case "SendMessageUpwards":
        {
            GameObject parent = Make(caseName, RemoteSpot(), true);
            Listen(parent, caseName, "Parent");
            GameObject child = Make(caseName + " child", parent.transform.position, true);
            child.transform.parent = parent.transform;
            Add(child, typeof(DestroyInMessage), caseName, form, parent);
            Listen(child, caseName, "Child");
            At(kTriggerFrame, () => { if (child != null) child.SendMessageUpwards("Ping"); });
            return true;
        }
        case "OnBecameVisible":
        case "OnWillRenderObject":
        case "OnBecameInvisible":
        case "OnBecameInvisible.disabled":
        case "OnBecameInvisible.deactivated":
        {
            GameObject rig = GameObject.CreatePrimitive(PrimitiveType.Cube);
            rig.name = caseName;
            rig.transform.position = VisibleSpot();
            Type added = callback == "OnBecameVisible"      ? typeof(DestroyInBecameVisible)
                         : callback == "OnWillRenderObject" ? typeof(DestroyInWillRenderObject)
                                                            : typeof(DestroyInBecameInvisible);
            Renderer shown = rig.renderer;
            Add(rig, added, caseName, form, shown);
            if (callback == "OnBecameInvisible")
                At(kTriggerFrame, () => { if (rig != null) rig.transform.position = new Vector3(0, 0, -100); });
            else if (callback == "OnBecameInvisible.disabled")
                At(kTriggerFrame, () => { if (shown != null) shown.enabled = false; });
            else if (callback == "OnBecameInvisible.deactivated")
                At(kTriggerFrame, () => { if (rig != null) rig.active = false; });
            return true;
        }
        case "OnBecameVisible.skinned":
        case "OnBecameInvisible.skinned":
        {
            GameObject rig = (GameObject)Instantiate(skinned, VisibleSpot(), Quaternion.identity);
            rig.name = caseName;
            bool visible = callback == "OnBecameVisible.skinned";
            Renderer shown = rig.renderer;
            Add(rig, visible ? typeof(DestroyInBecameVisible) : typeof(DestroyInBecameInvisible), caseName, form, shown);
            if (!visible)
                At(kTriggerFrame, () => { if (rig != null) rig.transform.position = new Vector3(0, 0, -100); });
            return true;
        }
        case "OnBecameInvisible.particles":
        {
            // A short-lived burst: its renderer leaves the scene in the renderers' update once the
            // particles are gone.
            GameObject rig = (GameObject)Instantiate(burst, VisibleSpot(), Quaternion.identity);
            rig.name = caseName;
            Add(rig, typeof(DestroyInBecameInvisible), caseName, form, rig.renderer);
            return true;
        }
        case "OnRenderImage":
        {
            GameObject rig = Make(caseName, new Vector3(0, 500, 0), true);
            Camera cam = (Camera)rig.AddComponent(typeof(Camera));
            cam.rect = new Rect(0, 0, 0.1f, 0.1f);
            Add(rig, typeof(DestroyInRenderImage), caseName, form, null).walked =
                rig.AddComponent(typeof(FilterBystander));
            return true;
        }
        case "OnRenderObject":
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            GameObject other = Make(caseName + " other", RemoteSpot(), true);
            Add(rig, typeof(DestroyInRenderObject), caseName, form, other.AddComponent(typeof(RenderObjectBystander)));
            return true;
        }
        case "OnGUI":
        {
            GameObject rig = Make(caseName, RemoteSpot(), true);
            GameObject other = Make(caseName + " other", RemoteSpot(), true);
            Add(rig, typeof(DestroyInGUI), caseName, form, other.AddComponent(typeof(GUIBystander)));
            return true;
        }
        case "OnParticleCollision":
        {
            Vector3 spot = RemoteSpot();
            GameObject ground = GameObject.CreatePrimitive(PrimitiveType.Cube);
            ground.name = caseName + " ground";
            ground.transform.position = spot;
            ground.transform.localScale = new Vector3(6, 1, 6);
            GameObject rig = (GameObject)Instantiate(fountain, spot + new Vector3(0, 2, 0), Quaternion.identity);
            rig.name = caseName;
            Add(rig, typeof(DestroyInParticleCollision), caseName, form, ground.collider);
            return true;
        }
        case "OnControllerColliderHit":
        {
            // A character controller above a ground cube, pressed down and sideways into it each frame
            // from the trigger frame: the moves meet the ground.
            Vector3 spot = RemoteSpot();
            GameObject ground = GameObject.CreatePrimitive(PrimitiveType.Cube);
            ground.name = caseName + " ground";
            ground.transform.position = spot;
            ground.transform.localScale = new Vector3(6, 1, 6);
            GameObject rig = new GameObject(caseName);
            rig.transform.position = spot + new Vector3(0, 1.7f, 0);
            CharacterController controller = (CharacterController)rig.AddComponent(typeof(CharacterController));
            Add(rig, typeof(DestroyInControllerColliderHit), caseName, form, ground.collider);
            for (int frame = kTriggerFrame; frame < kTriggerFrame + 4; ++frame)
                At(frame, () => { if (controller != null && controller.gameObject.active) controller.Move(new Vector3(0.05f, -0.5f, 0)); });
            return true;
        }
        case "OnJointBreak":
        {
            // A heavy cube held to the world by a fixed joint too weak for it, made at the trigger
            // frame; the walked object is the joint the engine destroys after the message.
            Vector3 spot = RemoteSpot();
            GameObject rig = GameObject.CreatePrimitive(PrimitiveType.Cube);
            rig.name = caseName;
            rig.transform.position = spot + new Vector3(0, 3, 0);
            rig.active = false;
            Rigidbody body = (Rigidbody)rig.AddComponent(typeof(Rigidbody));
            body.mass = 10;
            FixedJoint joint = (FixedJoint)rig.AddComponent(typeof(FixedJoint));
            joint.breakForce = 1;
            Add(rig, typeof(DestroyInJointBreak), caseName, form, joint);
            At(kTriggerFrame, () => { if (rig != null) rig.active = true; });
            return true;
        }
        case "AnimationEvent":
        {
            // "quick" (layer 1, walked first) stops in the update whose walk fires "evented"'s event.
            GameObject rig = (GameObject)Instantiate(animated, RemoteSpot(), Quaternion.identity);
            rig.name = caseName;
            Animation anim = (Animation)rig.GetComponent(typeof(Animation));
            Add(rig, typeof(DestroyInAnimationEvent), caseName, form, anim["quick"].clip);
            anim["quick"].layer = 1;
            anim.Play("evented");
            anim.Play("quick");
            return true;
        }
        }
        return false;
    }

    // A camera of a rig that renders it into a square of its own far from the others' views.
    static Camera RigCamera(GameObject rig, bool enabled)
    {
        Camera cam = (Camera)rig.AddComponent(typeof(Camera));
        cam.rect = new Rect(0, 0, 0.1f, 0.1f);
        cam.clearFlags = CameraClearFlags.DepthOnly;
        cam.nearClipPlane = 0.1f;
        cam.farClipPlane = 15;
        cam.enabled = enabled;
        return cam;
    }

    static GameObject Cube(string name, Vector3 position, Material material, int layer)
    {
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.name = name;
        cube.transform.position = position;
        cube.layer = layer;
        if (material != null)
            cube.renderer.sharedMaterial = material;
        return cube;
    }

    const string kPlainShader = "Shader \"Test/Destroy Plain\" { SubShader { Pass { Cull Off Color (0, 1, 0, 1) } } }";
    // A layer the projector rigs' cameras leave out: a renderer on it becomes visible through the projector.
    const int kProjectedLayer = 9;

    // The cube render, render-texture, projector and queued-mesh rigs; false for other callbacks.
    bool BuildDrawingPath(string callback, string form, string caseName)
    {
        int dot = callback.IndexOf('.');
        if (dot <= 0)
            return false;
        string heard = callback.Substring(0, dot);
        string path = callback.Substring(dot + 1);
        if ((path == "cubemap" || path == "cubeTexture") && heard != "OnBecameVisible" &&
            heard != "OnWillRenderObject" && heard != "OnRenderObject")
        {
            // The camera's script during a render into a cubemap's faces (each through a temporary
            // render texture) or a cube render texture's faces.
            GameObject rig = Make(caseName, RemoteSpot(), true);
            Camera cam = RigCamera(rig, false);
            DestroyInCameraDraw destroyer = (DestroyInCameraDraw)Add(rig, typeof(DestroyInCameraDraw), caseName, form, null);
            destroyer.heard = heard;
            Cube(caseName + " wall", rig.transform.position + new Vector3(0, 0, 3), null, 0);
            bool cubemap = path == "cubemap";
            At(kTriggerFrame, () =>
            {
                if (cam == null)
                    return;
                if (cubemap)
                    Destroyer.Log(caseName + " rendered " + cam.RenderToCubemap(new Cubemap(16, TextureFormat.ARGB32, false)));
                else
                    Destroyer.Log(caseName + " rendered " + cam.RenderToCubemap(CubeTexture()));
            });
            return true;
        }
        if (path == "cubeTexture")
        {
            // A renderer that only a cube render sees; its walked object is the cube render texture.
            GameObject eye = Make(caseName + " eye", RemoteSpot(), true);
            Camera cam = RigCamera(eye, false);
            GameObject rig = Cube(caseName, eye.transform.position + new Vector3(0, 0, 3), null, 0);
            RenderTexture target = CubeTexture();
            DestroyInDrawnRenderer destroyer = (DestroyInDrawnRenderer)Add(rig, typeof(DestroyInDrawnRenderer), caseName, form, target);
            destroyer.heard = heard;
            At(kTriggerFrame, () =>
            {
                if (cam == null || target == null)
                    return;
                DestroyInDrawnRenderer.cubeRendering = caseName;
                Destroyer.Log(caseName + " rendered " + cam.RenderToCubemap(target));
                DestroyInDrawnRenderer.cubeRendering = null;
            });
            return true;
        }
        if (path == "renderTexture" || path == "drawMesh")
        {
            // A camera drawing every frame into a render texture of its own, or drawing a mesh queued
            // for it: its script destroys the target, or the queued mesh.
            GameObject rig = Make(caseName, new Vector3(0, 500, 0), true);
            Camera cam = RigCamera(rig, true);
            bool drawMesh = path == "drawMesh";
            Mesh queued = null;
            if (drawMesh)
            {
                queued = new Mesh();
                queued.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0),
                                                  new Vector3(1, -1, 0) };
                queued.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
                DrawMeshQueuer queuer = (DrawMeshQueuer)rig.AddComponent(typeof(DrawMeshQueuer));
                queuer.mesh = queued;
                queuer.material = new Material(kPlainShader);
                queuer.eye = cam;
            }
            else
                cam.targetTexture = new RenderTexture(16, 16, 16);
            DestroyInCameraDraw destroyer = (DestroyInCameraDraw)Add(rig, typeof(DestroyInCameraDraw), caseName, form, queued);
            destroyer.heard = heard;
            destroyer.walkTarget = !drawMesh;
            StopDrawingAfterTrigger(cam);
            return true;
        }
        if (path == "projector" || path == "projectorDrawsAfter" || path == "projectorItself")
        {
            // A camera leaving out the layer of a cube that its projector covers: the cube becomes
            // visible through the projector's cull, inside the camera's render loop. Beside it a cube the
            // camera draws after the projector (queue 3000).
            GameObject eye = Make(caseName + " eye", RemoteSpot(), true);
            Camera cam = RigCamera(eye, true);
            cam.cullingMask = ~(1 << kProjectedLayer);
            Vector3 ahead = eye.transform.position + new Vector3(0, 0, 5);
            Material later = new Material(kPlainShader);
            later.renderQueue = 3000;
            Cube(caseName + " drawn after", ahead + new Vector3(1.5f, 0, 0), later, 0);
            GameObject lamp = Make(caseName + " projector", eye.transform.position, true);
            Projector projector = (Projector)lamp.AddComponent(typeof(Projector));
            projector.material = new Material(kPlainShader);
            projector.farClipPlane = 15;
            GameObject rig = Cube(caseName, ahead, null, kProjectedLayer);
            QueltEngine.Object walked = path == "projector" ? (QueltEngine.Object)projector.material
                                        : path == "projectorItself" ? (QueltEngine.Object)projector : later;
            DestroyInDrawnRenderer destroyer =
                (DestroyInDrawnRenderer)Add(rig, typeof(DestroyInDrawnRenderer), caseName, form, walked);
            destroyer.heard = heard;
            StopDrawingAfterTrigger(cam);
            return true;
        }
        return false;
    }

    // The rigs' cameras that draw every frame have heard their callback in the first frames: they stop
    // there, which keeps the run cheap.
    void StopDrawingAfterTrigger(Camera cam)
    {
        At(kTriggerFrame, () => { if (cam != null) cam.enabled = false; });
    }

    static RenderTexture CubeTexture()
    {
        RenderTexture target = new RenderTexture(16, 16, 16);
        target.isPowerOfTwo = true;
        target.isCubemap = true;
        return target;
    }

    // A cube resting on another (a trigger for the trigger messages) far away; the exit messages come
    // when the driver lifts the upper one away.
    void BuildPhysics(Type type, bool trigger, bool lift, string caseName, string form)
    {
        Vector3 spot = RemoteSpot();
        GameObject ground = GameObject.CreatePrimitive(PrimitiveType.Cube);
        ground.name = caseName + " ground";
        ground.transform.position = spot;
        ground.transform.localScale = new Vector3(4, 1, 4);
        ground.collider.isTrigger = trigger;
        GameObject rig = GameObject.CreatePrimitive(PrimitiveType.Cube);
        rig.name = caseName;
        rig.transform.position = spot + new Vector3(0, trigger ? 0.5f : 1.02f, 0);
        rig.AddComponent(typeof(Rigidbody));
        if (trigger)
            rig.rigidbody.useGravity = false;
        Add(rig, type, caseName, form, ground.collider);
        if (lift)
            At(kExitFrame, () => { if (rig != null) rig.transform.position = spot + new Vector3(0, 10, 0); });
    }
}
}
