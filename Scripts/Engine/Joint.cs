namespace QueltEngine
{
// A physics constraint between this object's body and another body, or the world when there is none.
// The anchor is a point and the axis a direction in this object's local space.
public partial class Joint : Component
{
    public Vector3 axis { get { Vector3 v; INTERNAL_get_axis(out v); return v; } set { INTERNAL_set_axis(ref value); } }
    public Vector3 anchor { get { Vector3 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
}
}
