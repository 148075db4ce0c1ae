using System;
using System.Runtime.InteropServices;

// The animation classes that stand for native records rather than engine objects. Their first field
// is the record's address, which the bindings read directly; the members that reach the records come
// with the animation bindings.
namespace QueltEngine
{
// A float curve; the native curve it owns is made by its constructor and freed by its finalizer.
public partial class AnimationCurve
{
    internal IntPtr m_NativeRecord;
}

// An event of an animation clip. m_Source is 1 when a script made the event (it owns the record and
// may change it) and 0 when the engine handed the record to an event method for the call's duration
// (read only; the record is gone once the call returns).
[StructLayout(LayoutKind.Sequential)]
public partial class AnimationEvent
{
    internal IntPtr m_NativeRecord;
    internal int m_Source;
}
}
