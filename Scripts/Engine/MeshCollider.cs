namespace QueltEngine
{
// A collision shape made from a mesh: its triangles, or its convex hull.
public partial class MeshCollider : Collider
{
}
}
