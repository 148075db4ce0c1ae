namespace QueltEngine
{
// One playing clip of an Animation component; null once the engine destroyed the state.
public sealed partial class AnimationState : TrackedReference
{
    public void AddMixingTransform(Transform mix)
    {
        AddMixingTransform(mix, true);
    }
}
}
