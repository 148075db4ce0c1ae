using System;

namespace QueltEngine
{
// A mesh asset: vertex channels, triangles in sub-meshes, bounds. Every array property copies: reading
// a channel makes a new array, writing one copies it into the mesh, which checks it (and logs what it
// refuses). The constructor makes a new, empty native mesh.
public partial class Mesh : Object
{
    public Mesh()
    {
        Internal_Create(this);
    }

    // The second texture-coordinate set under its other name.
    public Vector2[] uv1
    {
        get { return uv2; }
        set { uv2 = value; }
    }

    public Bounds bounds
    {
        get
        {
            Bounds value;
            INTERNAL_get_bounds(out value);
            return value;
        }
        set { INTERNAL_set_bounds(ref value); }
    }

    public void Clear()
    {
        INTERNAL_CALL_Clear(this);
    }

    public void RecalculateBounds()
    {
        INTERNAL_CALL_RecalculateBounds(this);
    }

    public void RecalculateNormals()
    {
        INTERNAL_CALL_RecalculateNormals(this);
    }

    public void Optimize()
    {
        INTERNAL_CALL_Optimize(this);
    }

    public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
    {
        CombineMeshes(combine, mergeSubMeshes, true);
    }

    public void CombineMeshes(CombineInstance[] combine)
    {
        CombineMeshes(combine, true, true);
    }
}
}
