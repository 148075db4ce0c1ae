// A padding class of plain empty methods, declared last: it covers declared methods but not the
// compiler-generated classes that mcs emits after every declared class.
internal static class PlainPadding
{
    static void P1() { }
    static void P2() { }
    static void P3() { }
    static void P4() { }
    static void P5() { }
    static void P6() { }
    static void P7() { }
    static void P8() { }
}
