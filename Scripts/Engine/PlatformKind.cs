namespace QueltEngine
{
// The code the engine answers for Application.platform; this player answers 8.
public enum PlatformKind
{
}
}
