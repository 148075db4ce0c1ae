namespace QueltEngine
{
// A fading ribbon behind its moving game object; its points live `time` seconds.
public sealed partial class TrailRenderer : Renderer
{
}
}
