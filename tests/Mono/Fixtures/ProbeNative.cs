using System.Runtime.CompilerServices;

namespace QueltTest
{
    // Implemented by the test host through mono_add_internal_call.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Record(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Twice(int value);
    }
}
