using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// A float curve; the native curve it owns is made by its constructor and freed by its finalizer
// (whose release the engine runs on the main thread).
[StructLayout(LayoutKind.Sequential)]
public partial class AnimationCurve
{
    internal IntPtr m_NativeRecord;

    public AnimationCurve(params Keyframe[] keys)
    {
        Init(keys);
    }

    public AnimationCurve()
    {
        Init(null);
    }

    ~AnimationCurve()
    {
        Cleanup();
    }

    public Keyframe[] keys
    {
        get { return GetKeys(); }
        set { SetKeys(value); }
    }

    public Keyframe this[int index]
    {
        get
        {
            Keyframe key;
            INTERNAL_CALL_GetKey_Internal(index, out key);
            return key;
        }
    }

    public int AddKey(Keyframe key)
    {
        return INTERNAL_CALL_AddKey_Internal(this, ref key);
    }

    public int MoveKey(int index, Keyframe key)
    {
        return INTERNAL_CALL_MoveKey(this, index, ref key);
    }

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd), flat outside.
    public static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
    {
        float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
        Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0, tangent), new Keyframe(timeEnd, valueEnd, tangent, 0) };
        return new AnimationCurve(keys);
    }

    // Flat at both ends: eases in and out.
    public static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
    {
        Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0, 0), new Keyframe(timeEnd, valueEnd, 0, 0) };
        return new AnimationCurve(keys);
    }
}
}
