namespace QueltEngine
{
// The next step runs after the given number of seconds of game time (after Update of a later frame).
public sealed class WaitForSeconds : YieldInstruction
{
    internal float m_WaitSeconds;

    public WaitForSeconds(float seconds)
    {
        m_WaitSeconds = seconds;
    }
}
}
