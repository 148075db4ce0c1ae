namespace QueltEngine
{
// A ray from its centre down its length (unscaled units).
public partial class RaycastCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}
}
