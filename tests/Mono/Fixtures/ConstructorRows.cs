namespace QueltTest
{
    // The extern constructors come from the generated half of these classes (Bindings/*.bindings).
    public partial class CtorProbe
    {
        // Written by the native constructor: version * 10 + 1.
        public int m_Version;
    }

    public class DerivedProbe : CtorProbe
    {
        public int m_Own = 4;

        public DerivedProbe() : base("derived", 5)
        {
            m_Own += m_Version; // the base's native constructor has run by now
        }
    }

    public partial class CtorPlain
    {
    }

    // Like a script class: no constructor of its own, a field initializer, created by the host.
    public class ScriptLike : CtorPlain
    {
        public int m_Field = 3;
    }

    public static class ConstructorCalls
    {
        public static int NewProbe()
        {
            return new CtorProbe("probe", 7).m_Version;
        }

        public static int NewDerived()
        {
            DerivedProbe probe = new DerivedProbe();
            return probe.m_Own;
        }

        public static int NewScriptLike()
        {
            return new ScriptLike().m_Field;
        }
    }
}
