using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
// Calls a script method by name through reflection, for arguments that do not fit the parameter as
// they are. Reflection exceptions reach the engine, which logs them.
internal sealed class SetupCoroutine
{
    const BindingFlags kInstanceFlags = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public |
                                        BindingFlags.Instance;
    const BindingFlags kStaticFlags = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public |
                                      BindingFlags.Static;

    public static object InvokeMember(object behaviour, string name, object variable)
    {
        object[] args = null;
        if (variable != null)
            args = new object[] { variable };
        return behaviour.GetType().InvokeMember(name, kInstanceFlags, null, behaviour, args, null, null, null);
    }

    public static object InvokeStatic(Type klass, string name, object variable)
    {
        object[] args = null;
        if (variable != null)
            args = new object[] { variable };
        return klass.InvokeMember(name, kStaticFlags, null, null, args, null, null, null);
    }
}
}
