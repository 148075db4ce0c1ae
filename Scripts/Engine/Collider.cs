namespace QueltEngine
{
// A shape that the physics simulation collides. Getters answer the stored, unscaled values.
public partial class Collider : Component
{
    public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
    public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 v; INTERNAL_CALL_ClosestPointOnBounds(ref position, out v); return v; }
    public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return INTERNAL_CALL_Internal_Raycast(ref ray, out hitInfo, distance); }
}
}
