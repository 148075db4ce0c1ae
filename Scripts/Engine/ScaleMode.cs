namespace QueltEngine
{
// How GUI.DrawTexture fits an image into its rectangle.
public enum ScaleMode
{
    StretchToFill = 0,
    ScaleAndCrop = 1,
    ScaleToFit = 2
}
}
