namespace QueltEngine
{
// How a source's gain falls with distance; any other value means no attenuation.
public enum AudioRolloffMode
{
    Logarithmic = 0,
    Linear = 1,
    Custom = 2
}
}
