namespace QueltEngine
{
// A recorded animation: curves over time for the properties of a hierarchy, and events.
public partial class AnimationClip : Object
{
    public void ClearCurves()
    {
        INTERNAL_CALL_ClearCurves(this);
    }

    public void EnsureQuaternionContinuity()
    {
        INTERNAL_CALL_EnsureQuaternionContinuity(this);
    }
}
}
