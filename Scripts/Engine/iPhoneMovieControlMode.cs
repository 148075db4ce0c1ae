namespace QueltEngine
{
// What the viewer of a movie may do: the player's controls, only its volume, nothing but stop it with a
// touch (after its first half second), or nothing.
public enum iPhoneMovieControlMode
{
    Controls = 0,
    VolumeOnly = 1,
    TouchToStop = 2,
    NoControls = 3
}
}
