using System;
using System.Collections;
using QueltEngine;

// Script classes for the scripting host's tests.
namespace QueltHostTest
{
public class Plain : MonoBehaviour
{
    void Update() {}
    IEnumerator Start() { yield return null; }
}

public class BadSignatures : MonoBehaviour
{
    IEnumerator Update() { yield return null; }
    void LateUpdate(int x) {}
    void Awake() {}
}

public class Base : MonoBehaviour
{
    public virtual void Update() {}
    void FixedUpdate() {}
}

public class Derived : Base
{
    public override void Update() {}
}

public abstract class Abstract : MonoBehaviour
{
}

// The runtime cannot create a COM import class on this platform.
[System.Runtime.InteropServices.ComImport, System.Runtime.InteropServices.Guid("6A1E2D3C-0B4F-4E5A-9C7D-8F0E1D2C3B4A")]
public class ComImported : MonoBehaviour
{
}

public class Asset : ScriptableObject
{
}

public class NotAScript
{
}

public static class Calls
{
    public static int count;
    public static float lastFloat;
    public static void NoParameters() { count++; }
    public static void TakesFloat(float value) { lastFloat = value; }
    public static void Throws() { Inner(); }

    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    static void Inner() { throw new InvalidOperationException("managed failure"); }

    public static string NameOf(QueltEngine.Object o) { return o.name; }
    public static void Rename(QueltEngine.Object o, string name) { o.name = name; }
    public static bool IsAlive(QueltEngine.Object o) { return o; }
    public static bool Same(QueltEngine.Object a, QueltEngine.Object b) { return a == b; }
    public static bool EqualsString(QueltEngine.Object a) { return a.Equals("text"); }
    public static int HashOf(QueltEngine.Object a) { return a.GetHashCode(); }
    public static string Describe(QueltEngine.Object a) { return a.ToString(); }
    public static void Log(string text, QueltEngine.Object context) { Debug.Log(text, context); }
    public static void LogError(string text) { Debug.LogError(text); }

    public static string lastLogged;
    public static int logCount;
    public static void Record(string message, string trace, LogType type) { lastLogged = message; logCount++; }
    public static void ListenThreaded() { Application.RegisterLogCallbackThreaded(Record); }
    public static void StopListening() { Application.RegisterLogCallback(null); }

    // Keeps a reference in a managed static: the collector may move the object.
    public static QueltEngine.Object kept;
    public static void Keep(QueltEngine.Object o) { kept = o; }
    public static QueltEngine.Object Kept() { return kept; }
    public static void Churn() { for (int i = 0; i < 20000; i++) { object[] junk = new object[8]; junk[0] = junk; } GC.Collect(); }
}
}

namespace QueltHostTest
{
// Bound by the tests to native functions that raise.
public static class Raiser
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    public static extern void Raise();
}
}
