namespace QueltEngine
{
// A force and torque applied to the game object's body every step. Its place in the managed class tree; its members come with its own area.
public partial class ConstantForce : Behaviour
{
}
}
