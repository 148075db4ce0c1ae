namespace QueltEngine
{
public enum LightmapsMode
{
    Single = 0,
    Double = 1
}
}
