using System;

namespace QueltEngine
{
// The on-screen keyboard. The first field is the native keyboard, set by the internal constructor
// and owned by this object; the members that reach it come with the device bindings.
public partial class iPhoneKeyboard
{
    internal IntPtr m_NativeRecord;
}
}
