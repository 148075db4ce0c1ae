using System;

namespace QueltEngine
{
// The on-screen keyboard. The first field is the native keyboard, set by the internal constructor
// and owned by this object. The autorotation switches (static, shared by every keyboard) are
// internal calls declared by the binding table.
public partial class iPhoneKeyboard
{
    internal IntPtr m_NativeRecord;
}
}
