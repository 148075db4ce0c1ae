using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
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
}
