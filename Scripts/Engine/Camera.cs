using System;

namespace QueltEngine
{
// A camera component; it comes into being as a component of a game object.
public partial class Camera : Behaviour
{
}
}
