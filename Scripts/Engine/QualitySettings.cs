namespace QueltEngine
{
// The graphics quality level (0 to 5) and the current level's values.
public sealed partial class QualitySettings
{
}
}
