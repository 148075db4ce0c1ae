using System;
using System.Runtime.CompilerServices;

namespace QueltEngine
{
// The managed side of an engine object. It stands for one engine object by instance ID and a cached
// native pointer, which only the engine writes; it never owns the engine object. A destroyed engine
// object compares equal to null. The two fields below are the whole managed layout (the engine checks
// their offsets by name at start-up); derived engine classes add none. Beside the equality rules it
// holds instantiation with its argument checks, the default arguments of destroying, and the finds.
public partial class Object
{
    private int m_InstanceID;
    private IntPtr m_CachedPtr;

    public override bool Equals(object o)
    {
        return CompareBaseObjectsFast(this, o as Object);
    }

    public override int GetHashCode()
    {
        return m_InstanceID;
    }

    public int GetInstanceID()
    {
        return m_InstanceID;
    }

    // The comparisons are inlined into scripts: a null test then costs no call of its own.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static bool operator ==(Object x, Object y)
    {
        return CompareBaseObjectsFast(x, y);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static bool operator !=(Object x, Object y)
    {
        return !CompareBaseObjectsFast(x, y);
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public static implicit operator bool(Object exists)
    {
        return !CompareBaseObjectsFast(exists, null);
    }

    // The engine's comparison without the call into it where the answer is known here: a wrapper with
    // a cached engine pointer stands for a live object (the engine clears the pointer when it destroys
    // the object), so it is not null, and it is equal to itself.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private static bool CompareBaseObjectsFast(Object x, Object y)
    {
        if ((object)y == null)
        {
            if ((object)x == null)
                return true;
            if (x.m_CachedPtr != IntPtr.Zero)
                return false;
        }
        else if ((object)x == null)
        {
            if (y.m_CachedPtr != IntPtr.Zero)
                return false;
        }
        else if ((object)x == (object)y && x.m_CachedPtr != IntPtr.Zero)
            return true;
        return CompareBaseObjects(x, y);
    }

    // Only a null reference is refused here: a destroyed object passes and the engine raises the
    // null-reference exception when it resolves it.
    private static void CheckNullArgument(object arg, string message)
    {
        if (arg == null)
            throw new ArgumentException(message);
    }

    // A copy of the object (a game object or component with its whole hierarchy), named after it with
    // "(Clone)" appended; its scripts have run Awake and OnEnable when this returns.
    public static Object Instantiate(Object original)
    {
        CheckNullArgument(original, "The object to instantiate is null.");
        return Internal_CloneSingle(original);
    }

    // The same, with the copy's root placed at the world position and rotation.
    public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
    {
        CheckNullArgument(original, "The object to instantiate at a position is null.");
        return Internal_InstantiateSingle(original, position, rotation);
    }

    private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
    {
        return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
    }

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

    public static Object[] FindObjectsOfTypeAll(Type type)
    {
        return Resources.FindObjectsOfTypeAll(type);
    }
}
}
