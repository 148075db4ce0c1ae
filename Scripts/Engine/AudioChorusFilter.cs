namespace QueltEngine
{
// Mixes the sound it acts on with delayed, modulated copies of it. It acts on the source on its game object, or on every source when it sits beside the listener.
public sealed partial class AudioChorusFilter : Behaviour
{
}
}
