namespace QueltEngine
{
// The graphics quality level (0 to 5) and the current level's values.
public sealed partial class QualitySettings
{
}

public enum QualityLevel
{
    Fastest = 0,
    Fast = 1,
    Simple = 2,
    Good = 3,
    Beautiful = 4,
    Fantastic = 5
}
}
