namespace QueltEngine
{
// When a queued clip starts.
public enum QueueMode
{
    AfterOthers = 0,
    AtOnce = 2
}
}
