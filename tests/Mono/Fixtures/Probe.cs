using System;
using System.Runtime.CompilerServices;

namespace QueltTest
{
    public class Holder
    {
        public int marker;
        public string label = "held";
    }

    public static class Probe
    {
        public static int Answer()
        {
            return 42;
        }

        // Managed -> native -> managed: records the argument, returns Twice(value) + 1.
        public static int CallNative(int value)
        {
            Native.Record(value);
            return Native.Twice(value) + 1;
        }

        // Parameters keep the compiler from folding the arithmetic.
        public static float FloatSum(float big, float small)
        {
            return (big + small) - big;
        }

        public static void Fail()
        {
            Inner();
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Inner()
        {
            throw new InvalidOperationException("thrown by Probe.Inner"); // throw-site
        }

        // A null argument faults in native code; the runtime's signal handler turns that into
        // a NullReferenceException.
        public static int MarkerOf(Holder h)
        {
            return h.marker;
        }

        public static int LabelLength(Holder h)
        {
            return h.label.Length + h.marker;
        }
    }
}
