namespace QueltEngine
{
// How a control takes keyboard focus: Native (none on this platform) and Passive never take it.
public enum FocusType
{
    Native = 0,
    Keyboard = 1,
    Passive = 2
}
}
