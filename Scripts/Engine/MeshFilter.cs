namespace QueltEngine
{
// Holds the game object's mesh and hands it to the mesh renderer. `mesh` is the filter's own copy
// (made on first read); `sharedMesh` the asset itself.
public sealed partial class MeshFilter : Component
{
}
}
