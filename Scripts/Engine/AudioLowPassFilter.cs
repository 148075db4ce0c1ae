namespace QueltEngine
{
// Removes the frequencies above its cutoff from the sources it acts on. It acts on the source on its game object, or on every source when it sits beside the listener.
public sealed partial class AudioLowPassFilter : Behaviour
{
}
}
