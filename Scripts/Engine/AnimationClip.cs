namespace QueltEngine
{
// A recorded animation: curves over time for the properties of a hierarchy. Its place in the managed
// class tree; its members come with the animation bindings.
public partial class AnimationClip : Object
{
}
}
