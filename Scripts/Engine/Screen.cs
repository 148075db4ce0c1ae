namespace QueltEngine
{
// The screen: its size in pixels for the current orientation, resolution, full-screen state,
// orientation, the orientations allowed for automatic rotation, and the cursor.
public sealed partial class Screen
{
    public static Resolution currentResolution
    {
        get
        {
            Resolution value;
            INTERNAL_get_currentResolution(out value);
            return value;
        }
    }

    // The older name of resolutions.
    public static Resolution[] GetResolution
    {
        get { return resolutions; }
    }

    public static void SetResolution(int width, int height, bool fullscreen)
    {
        SetResolution(width, height, fullscreen, 0);
    }
}
}
