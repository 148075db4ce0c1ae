namespace QueltEngine
{
// What a camera clears before drawing.
public enum CameraClearFlags
{
    Skybox = 1,
    SolidColour = 2,
    DepthOnly = 3,
    Nothing = 4
}
}
