namespace QueltEngine
{
public partial class SphereCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}
}
