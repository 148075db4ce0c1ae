namespace QueltEngine
{
// The six faces of a cube texture, in the order of its images.
public enum CubemapFace
{
    PlusX = 0,
    MinusX = 1,
    PlusY = 2,
    MinusY = 3,
    PlusZ = 4,
    MinusZ = 5
}
}
