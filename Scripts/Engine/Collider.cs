namespace QueltEngine
{
// A shape that the physics simulation collides. Getters answer the stored, unscaled values.
public partial class Collider : Component
{
    public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
    public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 v; INTERNAL_CALL_ClosestPointOnBounds(ref position, out v); return v; }
    public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return INTERNAL_CALL_Internal_Raycast(ref ray, out hitInfo, distance); }
}

public partial class BoxCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
    public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
    public Vector3 extents { get { return size * 0.5f; } set { size = value * 2.0f; } }
}

public partial class SphereCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}

public partial class CapsuleCollider : Collider
{
    public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
}
}
