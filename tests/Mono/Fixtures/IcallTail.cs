using System.Runtime.CompilerServices;

namespace QueltTest
{
    // Four internal calls (never called): enough for Mono 6.8's AOT compiler to leave the last
    // three methods of the method table unreachable from the host unless padding follows them.
    public static class TailBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int A();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int B();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int C();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int D();
    }

    public static class Tail
    {
        public static int First()
        {
            return 1;
        }

        public static int Second()
        {
            return 2;
        }

        public static int Third()
        {
            return 3;
        }

        public static int Last()
        {
            return 99;
        }
    }
}
