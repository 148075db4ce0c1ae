namespace QueltEngine
{
// A joint that turns about one axis. Its place in the managed class tree; its members come with its own area.
public partial class HingeJoint : Joint
{
}
}
