namespace QueltEngine
{
// A joint that keeps the distance between its anchors within a band and pulls it back with a spring.
public partial class SpringJoint : Joint
{
}
}
