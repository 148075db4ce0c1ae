namespace QueltEngine
{
// An upright capsule moved by explicit displacements: it slides along walls, climbs steps up to its
// step offset and slopes up to its slope limit, and tells the scripts of its game object what it met
// through OnControllerColliderHit.
public partial class CharacterController : Collider
{
    public CollisionFlags Move(Vector3 motion) { return INTERNAL_CALL_Move(ref motion); }
    public bool SimpleMove(Vector3 speed) { return INTERNAL_CALL_SimpleMove(ref speed); }
    public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } }
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}
}
