namespace QueltEngine
{
// Distorts the sound it acts on. It acts on the source on its game object, or on every source when it sits beside the listener.
public sealed partial class AudioDistortionFilter : Behaviour
{
}
}
