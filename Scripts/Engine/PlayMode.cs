namespace QueltEngine
{
// How playing a state treats the others.
public enum PlayMode
{
    StopLayer = 0,
    StopAll = 4
}
}
