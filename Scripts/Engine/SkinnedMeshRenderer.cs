namespace QueltEngine
{
// Draws a mesh whose vertices follow the bone transforms; `quality` is the bones per vertex (0 follows
// the quality settings).
public partial class SkinnedMeshRenderer : Renderer
{
    // Normals are always skinned when a pass reads them.
    public bool skinNormals { get { return true; } set { } }
}
}
