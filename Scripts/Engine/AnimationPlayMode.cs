namespace QueltEngine
{
// The older way to play: 1 queues the clip.
public enum AnimationPlayMode
{
    Stop = 0,
    Queue = 1,
    Mix = 2
}
}
