namespace QueltEngine
{
// The audio manager's speaker modes and the mixer's output rate.
public sealed partial class AudioSettings
{
}
}
