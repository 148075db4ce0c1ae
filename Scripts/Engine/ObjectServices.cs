using System;

namespace QueltEngine
{
// The default arguments of destroying, and the single-object find.
public partial class Object
{
    public static void Destroy(Object obj)
    {
        Destroy(obj, 0.0f);
    }

    public static void DestroyObject(Object obj)
    {
        DestroyObject(obj, 0.0f);
    }

    public static void DestroyImmediate(Object obj)
    {
        DestroyImmediate(obj, false);
    }

    public static Object FindObjectOfType(Type type)
    {
        Object[] objects = FindObjectsOfType(type);
        return objects != null && objects.Length > 0 ? objects[0] : null;
    }
}
}
