namespace QueltEngine
{
public partial class CapsuleCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}
}
