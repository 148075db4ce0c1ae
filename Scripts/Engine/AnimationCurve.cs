using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// A float curve; the native curve it owns is made by its constructor and freed by its finalizer.
public partial class AnimationCurve
{
    internal IntPtr m_NativeRecord;
}
}
