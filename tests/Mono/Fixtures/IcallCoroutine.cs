using System.Collections;
using System.Runtime.CompilerServices;

namespace QueltTest
{
    // Eight internal calls: the last seven rows of the method table are at risk, which here are
    // the methods of the iterator's state machine (mcs emits it after every declared class).
    public static class CoroutineBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int A();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int B();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int C();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int D();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int E();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int F();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int G();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int H();
    }

    public static class Coroutines
    {
        public static int Last()
        {
            return 99;
        }

        // Resumed by the host like a script coroutine: MoveNext and Current through invoke.
        public static IEnumerator Steps()
        {
            yield return 10;
            yield return 20;
            yield return 30;
        }
    }
}
