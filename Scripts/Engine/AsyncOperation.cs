using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// An asynchronous operation as the native side creates it: the first field is the native operation
// (reference counted; the managed object owns one reference from creation until its finalizer),
// filled by the code that creates the object. Yielding one from a coroutine waits until it is done.
[StructLayout(LayoutKind.Sequential)]
public partial class AsyncOperation : YieldInstruction
{
    internal IntPtr m_NativeRecord;

    // Hands the reference back; the engine releases it on the main thread.
    ~AsyncOperation()
    {
        InternalDestroy();
    }
}
}
