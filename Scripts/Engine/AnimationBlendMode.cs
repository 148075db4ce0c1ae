namespace QueltEngine
{
public enum AnimationBlendMode
{
    Blend = 0,
    Additive = 1
}
}
