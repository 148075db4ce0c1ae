namespace QueltEngine
{
// Draws the mesh of the game object's mesh filter with the renderer's materials.
public partial class MeshRenderer : Renderer
{
}
}
