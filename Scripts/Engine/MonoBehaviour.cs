using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
// The base class of every script component. The engine creates the instances and calls their
// messages (Awake, OnEnable, Start, Update, ...); these members call the script's own methods later
// by name and run coroutines.
public partial class MonoBehaviour : Behaviour
{
    public void CancelInvoke()
    {
        Internal_CancelInvokeAll();
    }

    public bool IsInvoking()
    {
        return Internal_IsInvokingAll();
    }

    public Coroutine StartCoroutine(IEnumerator routine)
    {
        return StartCoroutine_Auto(routine);
    }

    public Coroutine StartCoroutine(string methodName)
    {
        return StartCoroutine(methodName, null);
    }

    public static void print(object message)
    {
        Debug.Log(message);
    }
}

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

// Reads the script attributes the engine needs.
internal sealed class AttributeHelperEngine
{
    // The component types a script class requires: null when none; for a class directly below
    // MonoBehaviour with exactly one attribute its three slots as they are (nulls included);
    // otherwise the non-null types of every attribute, most derived class first.
    public static Type[] GetRequiredComponents(Type klass)
    {
        List<Type> list = null;
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            object[] attributes = klass.GetCustomAttributes(typeof(RequireComponent), false);
            foreach (RequireComponent attribute in attributes)
            {
                if (list == null && attributes.Length == 1 && klass.BaseType == typeof(MonoBehaviour))
                    return new Type[] { attribute.m_FirstType, attribute.m_SecondType, attribute.m_ThirdType };
                if (list == null)
                    list = new List<Type>();
                if (attribute.m_FirstType != null)
                    list.Add(attribute.m_FirstType);
                if (attribute.m_SecondType != null)
                    list.Add(attribute.m_SecondType);
                if (attribute.m_ThirdType != null)
                    list.Add(attribute.m_ThirdType);
            }
            klass = klass.BaseType;
        }
        return list == null ? null : list.ToArray();
    }

    public static bool CheckIsEditorScript(Type klass)
    {
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            if (klass.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length != 0)
                return true;
            klass = klass.BaseType;
        }
        return false;
    }
}

// Finding a type by its name and its assembly's name.
public sealed class Types
{
    public static Type GetType(string typeName, string assemblyName)
    {
        try
        {
            return Assembly.Load(assemblyName).GetType(typeName);
        }
        catch (Exception)
        {
            return null;
        }
    }
}

// Marks internal calls that need no managed wrapper; nothing reads it at run time.
internal sealed class WrapperlessIcall : Attribute
{
}
}
