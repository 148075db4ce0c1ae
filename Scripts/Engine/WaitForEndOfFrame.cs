namespace QueltEngine
{
// The next step runs at the end of the frame, after rendering.
public sealed class WaitForEndOfFrame : YieldInstruction
{
}
}
