namespace QueltEngine
{
// Adds the reverb of a room (a preset, or its own settings) to the sound it acts on. It acts on the source on its game object, or on every source when it sits beside the listener.
public sealed partial class AudioReverbFilter : Behaviour
{
}
}
