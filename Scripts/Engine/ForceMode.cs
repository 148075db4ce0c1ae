namespace QueltEngine
{
// How AddForce and its relatives apply their vector.
public enum ForceMode
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    SmoothImpulse = 3,
    SmoothVelocityChange = 4,
    Acceleration = 5
}
}
