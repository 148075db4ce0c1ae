namespace QueltEngine
{
// Projects a material onto the geometry inside its frustum; its settings come from the generated
// members.
public sealed partial class Projector : Behaviour
{
}
}
