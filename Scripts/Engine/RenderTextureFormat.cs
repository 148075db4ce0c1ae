namespace QueltEngine
{
// The colour format of a render texture: the device's codes 0 to 6, and 7 for whatever the device
// renders by default (replaced by that format when set).
public enum RenderTextureFormat
{
    // 32-bit colour, 8 bits a channel.
    RGBA32 = 0,
    // No colour: a depth target.
    Depth = 1,
    // A format this device has no layout for: it cannot be rendered to.
    NoLayout = 2,
    // No colour: the second kind of depth target.
    DepthAlt = 3,
    // 16-bit colour: 5 bits red, 6 green, 5 blue.
    RGB565 = 4,
    // 16-bit colour: 4 bits each of red, green, blue and alpha.
    RGBA4444 = 5,
    // 16-bit colour: 5 bits each of red, green and blue, 1 of alpha.
    RGBA5551 = 6,
    // The device's default format.
    Default = 7
}
}
