using System;

namespace QueltEngine
{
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
