namespace QueltEngine
{
// How each line of a text sits within its widest line.
public enum TextAlignment
{
    Left = 0,
    Centre = 1,
    Right = 2
}
}
