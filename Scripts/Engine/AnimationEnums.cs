namespace QueltEngine
{
// How playing a state treats the others.
public enum PlayMode
{
    StopLayer = 0,
    StopAll = 4
}

// When a queued clip starts.
public enum QueueMode
{
    AfterOthers = 0,
    AtOnce = 2
}

public enum AnimationBlendMode
{
    Blend = 0,
    Additive = 1
}

// The older way to play: 1 queues the clip.
public enum AnimationPlayMode
{
    Stop = 0,
    Queue = 1,
    Mix = 2
}
}
