namespace QueltEngine
{
// Plays a sound clip, in 3-D when the clip asks for it. Its place in the managed class tree; its members come with its own area.
public partial class AudioSource : AudioBehaviour
{
}
}
