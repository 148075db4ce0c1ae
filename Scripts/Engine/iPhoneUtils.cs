namespace QueltEngine
{
// Device services: full-screen movies and vibration.
public sealed partial class iPhoneUtils
{
    public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode,
                                 iPhoneMovieScalingMode scalingMode)
    {
        INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode);
    }

    public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode)
    {
        PlayMovie(path, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
    }

    public static void PlayMovie(string path, Color bgColor)
    {
        PlayMovie(path, bgColor, iPhoneMovieControlMode.Controls, iPhoneMovieScalingMode.AspectFit);
    }

    public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode,
                                    iPhoneMovieScalingMode scalingMode)
    {
        INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
    }

    public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode)
    {
        PlayMovieURL(url, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit);
    }

    public static void PlayMovieURL(string url, Color bgColor)
    {
        PlayMovieURL(url, bgColor, iPhoneMovieControlMode.Controls, iPhoneMovieScalingMode.AspectFit);
    }
}
}
