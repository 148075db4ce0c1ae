namespace QueltEngine
{
// The profiler, absent from this player: it is never supported or enabled, and switching it on or
// naming a log file logs an error.
public sealed partial class Profiler
{
}
}
