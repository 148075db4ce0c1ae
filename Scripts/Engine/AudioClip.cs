namespace QueltEngine
{
// A sound asset: its length and format; sources play it.
public sealed partial class AudioClip : Object
{
}
}
