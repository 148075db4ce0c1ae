namespace QueltEngine
{
public partial class BoxCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
    public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
    public Vector3 extents { get { return size * 0.5f; } set { size = value * 2.0f; } }
}
}
