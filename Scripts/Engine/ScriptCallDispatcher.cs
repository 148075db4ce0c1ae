using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The runtime's ahead-of-time compiler builds a native entry for every static method that carries an
// attribute of this name (it looks for the name only), with the delegate type giving the signature.
[AttributeUsage(AttributeTargets.Method)]
internal sealed class MonoPInvokeCallbackAttribute : Attribute
{
    public MonoPInvokeCallbackAttribute(Type delegateType)
    {
    }
}

// The engine's per-frame calls into scripts. The engine binds each script method it calls every frame
// to a slot once (a delegate on the instance) and then calls the slot through the native entry of
// Call, which costs a fraction of a runtime invoke and works ahead of time, where the runtime's
// unmanaged thunks do not. Called by the behaviour walk, Call goes on with the slots of the walk's
// next script components that the engine hands out (NextFrameSlot, -1 when the walk must call the
// next behaviour itself): one entry into managed code for a run of them. An exception never leaves
// Call: it is kept for the engine to report and ends the run.
internal static partial class ScriptCallDispatcher
{
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate int CallFunction(int slot);

    static Action[] s_Calls = new Action[256];
    static Exception s_Thrown;
    // Keeps the delegate behind the native entry alive for the process.
    static CallFunction s_Entry;

    [MonoPInvokeCallback(typeof(CallFunction))]
    static int Call(int slot)
    {
        try
        {
            do
                s_Calls[slot]();
            while ((slot = NextFrameSlot()) >= 0);
            return 0;
        }
        catch (Exception exception)
        {
            s_Thrown = exception;
            return 1;
        }
    }

    internal static IntPtr GetEntry()
    {
        if (s_Entry == null)
            s_Entry = new CallFunction(Call);
        return Marshal.GetFunctionPointerForDelegate(s_Entry);
    }

    // False when the method cannot be called as a parameterless void method of the target.
    internal static bool Bind(int slot, object target, MethodInfo method)
    {
        if (slot < 0 || target == null || method == null)
            return false;
        if (slot >= s_Calls.Length)
        {
            int length = s_Calls.Length;
            while (length <= slot)
                length *= 2;
            Array.Resize(ref s_Calls, length);
        }
        Action call = Delegate.CreateDelegate(typeof(Action), target, method, false) as Action;
        s_Calls[slot] = call;
        return call != null;
    }

    internal static void Unbind(int slot)
    {
        if (slot >= 0 && slot < s_Calls.Length)
            s_Calls[slot] = null;
    }

    // The trace of an exception that Call caught, without Call's own frame (always its last line), so
    // that it reads as the trace of a runtime invoke of the method.
    internal static string WithoutDispatchFrame(string trace)
    {
        if (trace == null)
            return null;
        int lineStart = trace.LastIndexOf('\n') + 1;
        if (trace.IndexOf(kDispatchFrame, lineStart, StringComparison.Ordinal) < 0)
            return trace;
        return trace.Substring(0, lineStart > 0 ? lineStart - 1 : 0);
    }

    const string kDispatchFrame = "at QueltEngine.ScriptCallDispatcher.Call (";

    internal static Exception TakeThrown()
    {
        Exception thrown = s_Thrown;
        s_Thrown = null;
        return thrown;
    }
}
}
