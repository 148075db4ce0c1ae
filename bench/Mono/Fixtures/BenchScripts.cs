using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using QueltEngine;

// Scripts for the call-cost benchmarks. The loops run inside managed code so that one native entry
// pays for `count` calls and the figure is the call itself.
namespace QueltMonoBench
{
// The runtime's ahead-of-time compiler builds a native entry for a static method with an attribute of
// this name (it matches the name only).
[System.AttributeUsage(System.AttributeTargets.Method)]
sealed class MonoPInvokeCallbackAttribute : System.Attribute
{
    public MonoPInvokeCallbackAttribute(System.Type delegateType) {}
}

public class UpdateTarget : MonoBehaviour
{
    public static int s_Calls;
    static List<UpdateTarget> s_All = new List<UpdateTarget>();

    void Awake() { s_All.Add(this); }

    // Never inlined: the bare paths call this very method.
    [MethodImpl(MethodImplOptions.NoInlining)]
    void Update() { s_Calls++; }

    // The fastest bare native call of Update under full AOT: a native entry compiled ahead of time
    // that calls the method directly on the instance at `index` (in the order of their Awake).
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void CallOne(int index);
    static CallOne s_Entry;

    [MonoPInvokeCallback(typeof(CallOne))]
    static void CallUpdate(int index) { s_All[index].Update(); }

    public static System.IntPtr GetCallEntry()
    {
        if (s_Entry == null)
            s_Entry = new CallOne(CallUpdate);
        return Marshal.GetFunctionPointerForDelegate(s_Entry);
    }
}

// A script frame's typical work: a transform read-modify-write and one component lookup.
public class FrameMover : MonoBehaviour
{
    public static int s_Found;
    static readonly Vector3 kStep = new Vector3(0.001f, 0.0f, -0.001f);

    void Update()
    {
        Transform t = transform;
        t.position = t.position + kStep;
        if (GetComponent(typeof(FrameMover)) != null)
            s_Found++;
    }
}

public static class CallLoops
{
    // Registered by the bench straight with mono_add_internal_call: returns 0, touches nothing.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int BareCall(Object target);

    // Object.hideFlags: an engine binding that resolves the engine object behind the wrapper.
    public static int EngineLoop(Object target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += (int)target.hideFlags;
        return sum;
    }

    public static int BareLoop(Object target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += BareCall(target);
        return sum;
    }
}
}
