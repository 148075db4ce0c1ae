namespace QueltEngine
{
// Repeats the sound it acts on after a delay, decaying. It acts on the source on its game object, or on every source when it sits beside the listener.
public sealed partial class AudioEchoFilter : Behaviour
{
}
}
