using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// An event of an animation clip. m_Source is 1 when a script made the event (it owns the record and
// may change it) and 0 when the engine handed the record to an event method for the call's duration
// (read only; the record is gone once the call returns).
[StructLayout(LayoutKind.Sequential)]
public partial class AnimationEvent
{
    internal IntPtr m_NativeRecord;
    internal int m_Source;

    // The engine frees an owned record on the main thread.
    ~AnimationEvent()
    {
        Destroy();
    }
}
}
