using System;

namespace QueltEngine
{
// The hide flags of an engine object; the engine keeps four bits of them (1, 2, 4, 8). Only 4 has a
// meaning of its own here: the object is not saved and outlives level changes. The other bits are kept
// and read back as numbers.
[Flags]
public enum HideFlags
{
    DontSave = 4
}

// The managed side of an engine object. It stands for one engine object by instance ID and a cached
// native pointer, which only the engine writes; it never owns the engine object. A destroyed engine
// object compares equal to null. The two fields below are the whole managed layout (the engine checks
// their offsets by name at start-up); derived engine classes add none.
public partial class Object
{
    private int m_InstanceID;
    private IntPtr m_CachedPtr;

    public override bool Equals(object o)
    {
        return CompareBaseObjects(this, o as Object);
    }

    public override int GetHashCode()
    {
        return m_InstanceID;
    }

    public int GetInstanceID()
    {
        return m_InstanceID;
    }

    public static bool operator ==(Object x, Object y)
    {
        return CompareBaseObjects(x, y);
    }

    public static bool operator !=(Object x, Object y)
    {
        return !CompareBaseObjects(x, y);
    }

    public static implicit operator bool(Object exists)
    {
        return !CompareBaseObjects(exists, null);
    }
}
}
