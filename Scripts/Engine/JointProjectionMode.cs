namespace QueltEngine
{
// What of a ConfigurableJoint is put back when it drifts past its projection distance (and angle): the
// values are the physics kit's (1 the anchor and the turn, 2 the anchor only).
public enum JointProjectionMode
{
    None = 0,
    AnchorAndTurn = 1,
    AnchorOnly = 2
}
}
