using System;
using QueltEngine;

// Scripts that destroy their own component or game object outright from inside an engine call.
namespace QueltLifecycleTest
{
// Which call destroys, and what: set before the component is added (the next one added reads it).
public static class SelfDestroyPlan
{
    public static string When = "";
    public static bool WholeObject;
    public static void Set(string when, bool wholeObject)
    {
        When = when;
        WholeObject = wholeObject;
    }
}

public class SelfDestroyer : MonoBehaviour
{
    string m_When;
    int m_Enables;

    void Destroy(string call)
    {
        if (m_When != call)
            return;
        m_When = null;
        Trace.Add("destroying in " + call);
        if (SelfDestroyPlan.WholeObject)
            DestroyImmediate(gameObject);
        else
            DestroyImmediate(this);
    }

    void Awake()
    {
        m_When = SelfDestroyPlan.When;
        Destroy("Awake");
    }
    void OnEnable()
    {
        Destroy("OnEnable");
        // The first call comes with AddComponent; the second when the game object is activated again.
        if (++m_Enables == 2)
            Destroy("ReactivatedOnEnable");
    }
    void Start() { Destroy("Start"); }
    void Update() { Destroy("Update"); }
    void FixedUpdate() { Destroy("FixedUpdate"); }
    void LateUpdate() { Destroy("LateUpdate"); }
    void OnDisable()
    {
        Trace.Add("OnDisable");
        Destroy("OnDisable");
        Destroy("DeactivatedOnDisable");
    }
    // Reached by the messages.
    void Poke() { Destroy(SelfDestroyPlan.When); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

public static class SelfDestroyAdder
{
    // AddComponent from script code; answers whether the answer compares equal to null.
    public static bool AddAndAnswerNull(GameObject target)
    {
        SelfDestroyer added = target.AddComponent<SelfDestroyer>();
        return added == null;
    }

    // Reaches the component through the call the plan names (a message, or OnDisable during Destroy
    // of the game object); the calls of the engine's own frame need nothing here.
    public static void Deliver(GameObject target, string when)
    {
        if (when == "SendMessage")
            target.SendMessage("Poke");
        else if (when == "BroadcastMessage")
            target.BroadcastMessage("Poke");
        else if (when == "SendMessageUpwards")
            target.SendMessageUpwards("Poke");
        else if (when == "OnDisable")
            QueltEngine.Object.Destroy(target);
        else if (when == "DeactivatedOnDisable")
            target.active = false;
        else if (when == "ReactivatedOnEnable")
        {
            target.active = false;
            target.active = true;
        }
    }
}
}
