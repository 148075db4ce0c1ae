namespace QueltEngine
{
// The audio kit's speaker modes.
public enum AudioSpeakerMode
{
    Raw = 0,
    Mono = 1,
    Stereo = 2,
    Quad = 3,
    Surround = 4,
    FivePointOne = 5,
    SevenPointOne = 6,
    ProLogic = 7
}
}
