namespace QueltEngine
{
// How time runs on past the end of a clip or curve.
public enum WrapMode
{
    // The clip's own mode (for a curve: clamp).
    Default = 0,
    // Stops at the end (a curve holds its last value).
    Once = 1,
    Loop = 2,
    PingPong = 4,
    // Holds the last value and keeps playing.
    ClampForever = 8
}
}
