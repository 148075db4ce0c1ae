using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using QueltEngine;

// Script classes for the script component, coroutine and service tests. Every script writes what
// happens to it into Trace; the tests read it back.
namespace QueltLifecycleTest
{
public static class Trace
{
    static List<string> s_Entries = new List<string>();
    public static void Add(string entry) { s_Entries.Add(entry); }
    public static string Take()
    {
        string joined = string.Join(",", s_Entries.ToArray());
        s_Entries.Clear();
        return joined;
    }
}

public class LifecycleProbe : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void OnEnable() { Trace.Add("OnEnable"); }
    void Start() { Trace.Add("Start"); }
    void FixedUpdate() { Trace.Add("FixedUpdate"); }
    void Update() { Trace.Add("Update"); }
    void LateUpdate() { Trace.Add("LateUpdate"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

// Awake and Start only: a loaded component gets both through delayed calls.
public class AwakeAndStart : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void Start() { Trace.Add("Start"); }
}

// Disables itself in Awake: OnEnable must not run.
public class DisablesInAwake : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); enabled = false; }
    void OnEnable() { Trace.Add("OnEnable"); }
    void Update() { Trace.Add("Update"); }
}

public class Thrower : MonoBehaviour
{
    void Update() { Trace.Add("Update"); Fail(); }
    void LateUpdate() { Trace.Add("LateUpdate"); }

    [MethodImpl(MethodImplOptions.NoInlining)]
    void Fail() { throw new InvalidOperationException("update failed"); }
}

// Per-frame calls reach the instance they were made for: each traces its game object's name.
public class NamedUpdater : MonoBehaviour
{
    void Update() { Trace.Add("U:" + gameObject.name); }
    void LateUpdate() { Trace.Add("L:" + gameObject.name); }
}

// Members of one run of Update calls: each traces its Update, then does once what the test set for
// its game object's name ("disable:X", "destroy:X" for X's member, "add:X" a member to X, "throw").
public class WalkMember : MonoBehaviour
{
    static Dictionary<string, string> s_Actions = new Dictionary<string, string>();

    public static void SetAction(string member, string action) { s_Actions[member] = action; }

    void Update()
    {
        Trace.Add("U:" + gameObject.name);
        string action;
        if (!s_Actions.TryGetValue(gameObject.name, out action))
            return;
        s_Actions.Remove(gameObject.name);
        if (action == "throw")
            throw new InvalidOperationException("walk member " + gameObject.name + " failed");
        GameObject target = GameObject.Find(action.Substring(action.IndexOf(':') + 1));
        if (action.StartsWith("disable:"))
            ((Behaviour)target.GetComponent(typeof(WalkMember))).enabled = false;
        else if (action.StartsWith("destroy:"))
            Destroy(target.GetComponent(typeof(WalkMember)));
        else if (action.StartsWith("add:"))
            target.AddComponent(typeof(WalkMember));
    }
}

// Update declared by a base class and overridden: the override runs.
public class UpdaterBase : MonoBehaviour
{
    protected virtual void Update() { Trace.Add("base:" + gameObject.name); }
}

public class UpdaterOverride : UpdaterBase
{
    protected override void Update() { Trace.Add("override:" + gameObject.name); }
}

// Update declared by a generic base class: the instantiation's method runs (compiled ahead of time).
public class GenericUpdater<T> : MonoBehaviour
{
    void Update() { Trace.Add("generic<" + typeof(T).Name + ">:" + gameObject.name); }
}

public class IntUpdater : GenericUpdater<int>
{
}

// Logs from Update: the log's trace ends at the script's Update as for any runtime invoke.
public class LogsInUpdate : MonoBehaviour
{
    void Update() { Debug.Log("logged in update"); }
}

// GetComponent(typeof(T)) for each kind of type, asked twice in a row (the second answer comes from
// what the engine kept of the first): one "type=found|missing" entry per lookup.
public static class ComponentLookups
{
    static readonly System.Type[] kTypes = {
        typeof(Transform), typeof(Component), typeof(Behaviour), typeof(MarkedScript), typeof(MonoBehaviour),
        typeof(OtherScript), typeof(IMarked), typeof(Camera), typeof(string), typeof(NamedUpdater)
    };

    public static string Describe(GameObject target)
    {
        List<string> parts = new List<string>();
        for (int round = 0; round < 2; round++)
        {
            foreach (System.Type type in kTypes)
            {
                Component found = target.transform.GetComponent(type);
                string name = found == null ? "missing" : found.GetType().Name;
                parts.Add(type.Name + "=" + name);
            }
        }
        return string.Join(",", parts.ToArray());
    }
}

// Destroys its own component in Update: the rest of the frame must leave it alone.
public class DestroysItself : MonoBehaviour
{
    void Update() { Trace.Add("Update"); Destroy(this); Trace.Add("after destroy"); }
    void LateUpdate() { Trace.Add("LateUpdate"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); DestroyImmediate(this); }
}

public class Kept : MonoBehaviour
{
    public static Kept instance;
    void Awake() { instance = this; }
}

public class MessageReceiver : MonoBehaviour
{
    public static float lastFloat;
    public static long lastLong;
    public static bool lastPause;
    void TakeFloat(float value) { Trace.Add("TakeFloat " + (int)(value * 10)); lastFloat = value; }
    void TakeLong(long value) { Trace.Add("TakeLong " + value); lastLong = value; }
    void NoArgument() { Trace.Add("NoArgument " + name); }
    void OnApplicationPause(bool paused) { Trace.Add("OnApplicationPause " + paused); lastPause = paused; }
    void Ping() { Trace.Add("Ping " + name); }
    void WithParameter(int x) { Trace.Add("WithParameter"); }
}

public interface IMarked
{
}

public class MarkedScript : MonoBehaviour, IMarked
{
}

public class OtherScript : MonoBehaviour
{
}

public class Asset : ScriptableObject
{
    public int constructed;
    public Asset() { constructed = 7; }
    void OnEnable() { Trace.Add("Asset.OnEnable"); }
    void Awake() { Trace.Add("Asset.Awake"); }
}

// Coroutines of every wait kind, requested from native code and started in the next Update.
public class CoroutineProbe : MonoBehaviour
{
    static string s_Request;
    static IEnumerator s_Routine;
    public static CoroutineProbe current;
    public static Coroutine kept;

    public static void Request(string name) { s_Request = name; }
    public static void RequestLoopFromEnumerator() { s_Routine = null; s_LoopEnumerator = true; }
    static bool s_LoopEnumerator;

    void Awake() { current = this; }

    void FixedUpdate() { Trace.Add("FixedUpdate"); }
    void Update()
    {
        Trace.Add("Update");
        if (s_Request != null)
        {
            string request = s_Request;
            s_Request = null;
            StartCoroutine(request);
        }
        if (s_LoopEnumerator)
        {
            s_LoopEnumerator = false;
            StartCoroutine(Loop());
        }
        if (s_Routine != null)
        {
            IEnumerator routine = s_Routine;
            s_Routine = null;
            StartCoroutine(routine);
        }
    }
    void LateUpdate() { Trace.Add("LateUpdate"); }

    IEnumerator NullWait() { Trace.Add("null:begin"); yield return null; Trace.Add("null:resumed"); }
    IEnumerator FixedWait() { Trace.Add("fixed:begin"); yield return new WaitForFixedUpdate(); Trace.Add("fixed:resumed"); }
    IEnumerator EndWait() { Trace.Add("end:begin"); yield return new WaitForEndOfFrame(); Trace.Add("end:resumed"); }
    IEnumerator SecondsWait() { Trace.Add("seconds:begin"); yield return new WaitForSeconds(0.05f); Trace.Add("seconds:resumed"); }
    IEnumerator ZeroSecondsWait() { Trace.Add("zero:begin"); yield return new WaitForSeconds(0.0f); Trace.Add("zero:resumed"); }
    IEnumerator Outer() { Trace.Add("outer:begin"); yield return StartCoroutine(Inner()); Trace.Add("outer:resumed"); }
    IEnumerator Inner() { Trace.Add("inner:1"); yield return null; Trace.Add("inner:2"); yield return null; Trace.Add("inner:done"); }
    IEnumerator Loop() { while (true) { Trace.Add("loop"); yield return null; } }
    IEnumerator LongWait() { Trace.Add("long:begin"); yield return new WaitForSeconds(100.0f); Trace.Add("long:resumed"); }
    IEnumerator WaitsForLong() { Trace.Add("waiter:begin"); yield return StartCoroutine("LongWait"); Trace.Add("waiter:resumed"); }
    IEnumerator ThrowsInStep() { Trace.Add("throws:begin"); yield return null; throw new InvalidOperationException("step failed"); }
    IEnumerator Immediate() { Trace.Add("immediate"); yield break; }
    IEnumerator WaitsTwice() { yield return kept; Trace.Add("second waiter resumed"); }
    IEnumerator FirstWaiter() { yield return kept; Trace.Add("first waiter resumed"); }
    IEnumerator Awaited() { yield return null; Trace.Add("awaited done"); }

    // Two coroutines yield the same running one: only the first is resumed.
    public static void StartTwoWaiters()
    {
        kept = current.StartCoroutine(current.Awaited());
        current.StartCoroutine(current.FirstWaiter());
        current.StartCoroutine(current.WaitsTwice());
    }

    public static void StopByName(string name) { current.StopCoroutine(name); }
    public static void StopAll() { current.StopAllCoroutines(); }
    public static bool StartedFinishedIsNull() { return current.StartCoroutine(current.Immediate()) == null; }
    public static string StartOnSelf(string name) { Coroutine c = current.StartCoroutine(name); return c == null ? "null" : "coroutine"; }
    public static void StartManyFinished(int count)
    {
        for (int i = 0; i < count; i++)
            current.StartCoroutine(current.Inner());
    }
}

// A Start coroutine that waits long: destroying its owner must release the record.
public class WaitsInStart : MonoBehaviour
{
    IEnumerator Start() { Trace.Add("start:begin"); yield return new WaitForSeconds(10.0f); Trace.Add("never"); }
}

public class Invoker : MonoBehaviour
{
    public static Invoker current;
    void Awake() { current = this; }
    void Ping() { Trace.Add("Ping"); }
    void Pong() { Trace.Add("Pong"); }
    // Names of 63 and 64 characters: the longest kept in a reused block of the invoke's name copies,
    // and the shortest copied on the heap.
    void PingWithANameThatFillsAWholeBlockOfTheInvokeNameStoreXXXXXXXXXX() { Trace.Add("63"); }
    void PingWithANameThatFillsAWholeBlockOfTheInvokeNameStoreXXXXXXXXXXY() { Trace.Add("64"); }
    void WithParameter(int x) { Trace.Add("WithParameter"); }
    IEnumerator Loop() { while (true) { Trace.Add("loop"); yield return null; } }

    public static string InvokeRepeatingWithRate(float rate)
    {
        try { current.InvokeRepeating("Ping", 0.0f, rate); return "scheduled"; }
        catch (QueltException e) { return e.Message; }
    }
    public static void InvokeOnce(string name, float delay) { current.Invoke(name, delay); }
    public static void StartLoop() { current.StartCoroutine("Loop"); }
    public static void CancelOne(string name) { current.CancelInvoke(name); }
    public static bool IsInvokingAny() { return current.IsInvoking(); }
    public static bool IsInvokingName(string name) { return current.IsInvoking(name); }
}

public static class Calls
{
    public static bool KeptIsNull() { return Kept.instance == null; }
    public static bool KeptConvertsToTrue() { return Kept.instance; }
    public static string UseKept()
    {
        try { bool e = Kept.instance.enabled; return "no exception " + e; }
        catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
    }
    public static int KeptInstanceID() { return Kept.instance.GetInstanceID(); }

    public static string FindCount(Type type)
    {
        QueltEngine.Object[] found = QueltEngine.Object.FindObjectsOfType(type);
        if (found == null)
            return "null";
        string ids = "";
        foreach (QueltEngine.Object o in found)
            ids += (ids.Length == 0 ? "" : " ") + o.GetInstanceID();
        return ids;
    }
    public static Type MarkedType() { return typeof(MarkedScript); }
    public static Type InterfaceType() { return typeof(IMarked); }
    public static Type StringType() { return typeof(string); }
    public static Type OtherType() { return typeof(OtherScript); }

    public static int NewAsset()
    {
        Asset asset = new Asset();
        return asset.GetInstanceID() != 0 && asset.constructed == 7 ? 1 : 0;
    }
    public static bool CreateAssetByName(string name) { return ScriptableObject.CreateInstance(name) != null; }
    public static bool CreateAssetByType() { Asset a = ScriptableObject.CreateInstance<Asset>(); return a != null && a.constructed == 7; }

    public static string DestroyNull()
    {
        try { QueltEngine.Object.Destroy(null); return "ignored"; }
        catch (Exception e) { return e.GetType().Name; }
    }

    public static void Collect()
    {
        for (int i = 0; i < 3; i++)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}
}
