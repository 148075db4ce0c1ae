using System;
using System.Collections;
using QueltEngine;

// Coroutines that wait on an asynchronous operation the test made natively and handed over (Hold).
namespace QueltLifecycleTest
{
public class OperationWaiter : MonoBehaviour
{
    static AsyncOperation s_Operation;
    static int s_Starts;
    public static OperationWaiter current;

    static System.Collections.Generic.List<AsyncOperation> s_Many = new System.Collections.Generic.List<AsyncOperation>();

    public static void Hold(AsyncOperation operation) { s_Operation = operation; }
    public static void Drop() { s_Operation = null; }
    public static void HoldAnother(AsyncOperation operation) { s_Many.Add(operation); }
    public static void DropOthers() { s_Many.Clear(); }
    // The next Update starts that many coroutines yielding the held operation.
    public static void StartWaiters(int count) { s_Starts = count; }
    public static void StopAll() { current.StopAllCoroutines(); }

    public static string Describe()
    {
        return "isDone=" + s_Operation.isDone + " progress=" + (int)Math.Round(s_Operation.progress * 100) +
               " priority=" + s_Operation.priority;
    }
    public static void SetPriority(int priority) { s_Operation.priority = priority; }

    // What a member of an operation the script made itself (no native part) does.
    public static string UseOwnOperation()
    {
        AsyncOperation own = new AsyncOperation();
        try { return "no exception " + own.isDone; }
        catch (NullReferenceException) { return "NullReferenceException"; }
    }

    void Awake() { current = this; }

    void Update()
    {
        Trace.Add("Update");
        for (int i = 0; i < s_Starts; i++)
            StartCoroutine(Wait(i));
        s_Starts = 0;
    }

    void LateUpdate() { Trace.Add("LateUpdate"); }

    IEnumerator Wait(int index)
    {
        Trace.Add("wait" + index + ":begin");
        yield return s_Operation;
        Trace.Add("wait" + index + ":resumed " + s_Operation.isDone);
    }
}
}
