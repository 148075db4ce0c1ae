namespace QueltEngine
{
// Anything that draws a game object: enabling, materials, visibility and bounds; the line, trail and
// particle renderers derive from it.
public partial class Renderer : Component
{
    public Vector4 lightmapTilingOffset
    {
        get { Vector4 value; INTERNAL_get_lightmapTilingOffset(out value); return value; }
        set { INTERNAL_set_lightmapTilingOffset(ref value); }
    }

    public Matrix4x4 localToWorldMatrix
    {
        get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
    }

    public Matrix4x4 worldToLocalMatrix
    {
        get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
    }

    // The world bounds of the whole game object's renderers.
    public Bounds bounds
    {
        get { Bounds value; INTERNAL_get_bounds(out value); return value; }
    }
}
}
