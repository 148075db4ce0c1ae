namespace QueltEngine
{
// Which drives turn a ConfigurableJoint: the X and YZ drives, or the slerp drive.
public enum RotationDriveMode
{
    XYAndZ = 0,
    Slerp = 1
}
}
