namespace QueltEngine
{
// The device's processor, memory, operating system and graphics capabilities. Every member is an
// internal call (the generated part of this class).
public sealed partial class SystemInfo
{
}
}
