namespace QueltEngine
{
// A collision shape made from a mesh: its triangles, or its convex hull.
public partial class MeshCollider : Collider
{
    // The same as sharedMesh: the collider shares its mesh, no copy is made.
    public Mesh mesh { get { return sharedMesh; } set { sharedMesh = value; } }
}
}
