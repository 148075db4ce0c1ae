using System;

namespace QueltEngine
{
// What a coroutine step may return to say when the next step runs. The engine reads the class of the
// returned object and, for WaitForSeconds, its delay field.
public class YieldInstruction
{
}

// The next step runs after the given number of seconds of game time (after Update of a later frame).
public sealed class WaitForSeconds : YieldInstruction
{
    internal float m_WaitSeconds;

    public WaitForSeconds(float seconds)
    {
        m_WaitSeconds = seconds;
    }
}

// The next step runs after the next fixed step.
public sealed class WaitForFixedUpdate : YieldInstruction
{
}

// The next step runs at the end of the frame, after rendering.
public sealed class WaitForEndOfFrame : YieldInstruction
{
}

// A running coroutine; yielding it waits until it has finished. Only the engine creates it and sets
// the native record, which the finalizer hands back.
public sealed partial class Coroutine : YieldInstruction
{
    internal IntPtr m_NativeRecord;

    private Coroutine()
    {
    }

    ~Coroutine()
    {
        ReleaseCoroutine();
    }
}
}
