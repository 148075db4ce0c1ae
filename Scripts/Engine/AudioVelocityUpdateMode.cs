namespace QueltEngine
{
// When a source or the listener takes its position and velocity; Auto resolves at the first update.
public enum AudioVelocityUpdateMode
{
    Auto = 0,
    FixedStep = 1,
    EveryFrame = 2
}
}
