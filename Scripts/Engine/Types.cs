using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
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
}
