using System;

namespace QueltEngine
{
// A managed handle on a native record owned elsewhere (an animation state, for example). It equals
// null once the record is gone.
public class TrackedReference
{
    internal IntPtr m_NativeRecord;

    protected TrackedReference()
    {
    }

    public static bool operator ==(TrackedReference x, TrackedReference y)
    {
        object xo = x;
        object yo = y;
        if (yo == null && xo == null)
            return true;
        if (yo == null)
            return x.m_NativeRecord == IntPtr.Zero;
        if (xo == null)
            return y.m_NativeRecord == IntPtr.Zero;
        return x.m_NativeRecord == y.m_NativeRecord;
    }

    public static bool operator !=(TrackedReference x, TrackedReference y)
    {
        return !(x == y);
    }

    public override bool Equals(object o)
    {
        return (o as TrackedReference) == this;
    }

    public override int GetHashCode()
    {
        return (int)m_NativeRecord;
    }

    public static implicit operator bool(TrackedReference exists)
    {
        return exists != null;
    }
}
}
