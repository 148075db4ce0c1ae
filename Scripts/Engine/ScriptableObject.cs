using System;

namespace QueltEngine
{
// A script object without game object. Instances come from CreateInstance; one made with `new` is
// bound to a new engine object too, with a warning (the constructor is an internal call).
public partial class ScriptableObject : Object
{
    public void SetDirty()
    {
        INTERNAL_CALL_SetDirty(this);
    }

    public static ScriptableObject CreateInstance(Type type)
    {
        return CreateInstanceFromType(type);
    }

    public static T CreateInstance<T>() where T : ScriptableObject
    {
        return (T)CreateInstance(typeof(T));
    }
}
}
