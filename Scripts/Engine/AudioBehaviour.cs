namespace QueltEngine
{
// The base of the audio components. Its place in the managed class tree; its members come with its own area.
public partial class AudioBehaviour : Behaviour
{
}
}
