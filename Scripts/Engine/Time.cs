namespace QueltEngine
{
// The frame clock, the fixed step and the frame counters, read from the engine's time manager.
// Every member is an internal call (the generated part of this class).
public sealed partial class Time
{
}
}
