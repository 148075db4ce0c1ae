namespace QueltEngine
{
// What a coroutine step may return to say when the next step runs. The engine reads the class of the
// returned object and, for WaitForSeconds, its delay field.
public class YieldInstruction
{
}
}
