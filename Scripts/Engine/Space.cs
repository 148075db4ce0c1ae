namespace QueltEngine
{
// The coordinates a translation or rotation is given in.
public enum Space
{
    // World coordinates.
    Global = 0,
    // The transform's own coordinates.
    Local = 1
}
}
