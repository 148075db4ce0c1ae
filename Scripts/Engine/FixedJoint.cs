namespace QueltEngine
{
// A joint that holds its body rigidly to the connected body (or to the world).
public class FixedJoint : Joint
{
}
}
