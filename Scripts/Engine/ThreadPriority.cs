namespace QueltEngine
{
// The priority of a background thread, such as the level-loading thread.
public enum ThreadPriority
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4
}
}
