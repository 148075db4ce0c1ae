namespace QueltEngine
{
// The global anisotropic mode: off, per texture, forced on.
public enum AnisotropicFiltering
{
    Disable = 0,
    Enable = 1,
    Forced = 2
}
}
