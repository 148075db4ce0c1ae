namespace QueltEngine
{
// A flare asset: the images that lights and lens flares draw; it has no members of its own.
public sealed class Flare : Object
{
}
}
