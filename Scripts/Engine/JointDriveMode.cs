namespace QueltEngine
{
// Bits: 1 position, 2 velocity.
public enum JointDriveMode
{
    None = 0,
    Position = 1,
    Velocity = 2,
    PositionAndVelocity = 3
}
}
