using System;
using System.Reflection;

namespace QueltEngine
{
// Socket policies for the web player's sandbox. The cross-domain helper is ours, in this assembly: no
// policy server is asked, every prefetch answers true.
public sealed class Security
{
    const string kHelperType = "QueltEngine.CrossDomainPolicyHelper";
    const string kHelperAssembly = "QueltEngine";

    public static bool PrefetchSocketPolicy(string ip, int atPort) { return PrefetchSocketPolicy(ip, atPort, 3000); }

    public static bool PrefetchSocketPolicy(string ip, int atPort, int timeout)
    {
        MethodInfo prefetch = GetQueltCrossDomainHelperMethod("PrefetchSocketPolicy");
        return (bool)prefetch.Invoke(null, new object[] { ip, atPort, timeout });
    }

    internal static MethodInfo GetQueltCrossDomainHelperMethod(string methodName)
    {
        Type helper = Types.GetType(kHelperType, kHelperAssembly);
        if (helper == null)
            throw new SystemException("The cross-domain policy helper type is missing.");
        MethodInfo method = helper.GetMethod(methodName, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static);
        if (method == null)
            throw new SystemException("The cross-domain policy helper has no method " + methodName);
        return method;
    }
}

// What Security finds by name: answers without connecting anywhere.
internal static class CrossDomainPolicyHelper
{
    static bool PrefetchSocketPolicy(string ip, int atPort, int timeout) { return true; }
}
}
