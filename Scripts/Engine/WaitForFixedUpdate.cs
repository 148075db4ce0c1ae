namespace QueltEngine
{
// The next step runs after the next fixed step.
public sealed class WaitForFixedUpdate : YieldInstruction
{
}
}
