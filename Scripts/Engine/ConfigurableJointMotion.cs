namespace QueltEngine
{
// How one of a ConfigurableJoint's six motions moves.
public enum ConfigurableJointMotion
{
    Locked = 0,
    Limited = 1,
    Free = 2
}
}
