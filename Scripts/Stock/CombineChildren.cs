using System;
using System.Collections;
using QueltEngine;

// When its object starts, merges the meshes of the enabled rendered children that share a material
// into one mesh per material and turns the children's renderers off: the group then draws with one
// renderer per material. A material's pieces that hold more vertices than one mesh takes are split
// over several combined meshes, and empty material slots are passed over, so that no child is left
// off undrawn.
public class CombineChildren : MonoBehaviour
{
    // The most vertices one mesh takes.
    public const int kMeshVertexLimit = 65535;

    public bool useTriangleStrips = true;

    public virtual void Start()
    {
        Component[] filters = GetComponentsInChildren(typeof(MeshFilter));
        Matrix4x4 toLocal = transform.worldToLocalMatrix;
        Hashtable materialToMesh = new Hashtable();

        for (int i = 0; i < filters.Length; i++)
        {
            MeshFilter filter = (MeshFilter)filters[i];
            Renderer pieceRenderer = filters[i].renderer;
            MeshCombineUtility.MeshInstance piece = new MeshCombineUtility.MeshInstance();
            piece.sourceMesh = filter.sharedMesh;
            if (pieceRenderer == null || !pieceRenderer.enabled || piece.sourceMesh == null)
                continue;
            piece.placement = toLocal * filter.transform.localToWorldMatrix;
            Material[] materials = pieceRenderer.sharedMaterials;
            for (int m = 0; m < materials.Length; m++)
            {
                // An empty slot draws nothing; a hash table takes no null key.
                if (materials[m] == null)
                    continue;
                piece.subMesh = Math.Min(m, piece.sourceMesh.subMeshCount - 1);
                ArrayList pieces = (ArrayList)materialToMesh[materials[m]];
                if (pieces == null)
                {
                    pieces = new ArrayList();
                    materialToMesh.Add(materials[m], pieces);
                }
                pieces.Add(piece);
            }
            pieceRenderer.enabled = false;
        }

        ArrayList groups = new ArrayList(); // of MeshGroup
        foreach (DictionaryEntry entry in materialToMesh)
            SplitByVertexLimit((Material)entry.Key, (ArrayList)entry.Value, groups);

        foreach (MeshGroup group in groups)
        {
            if (groups.Count == 1)
            {
                if (GetComponent(typeof(MeshFilter)) == null)
                    gameObject.AddComponent(typeof(MeshFilter));
                if (!GetComponent(StockNames.MeshRendererClass))
                    gameObject.AddComponent(StockNames.MeshRendererClass);
                MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
                filter.mesh = MeshCombineUtility.Combine(group.pieces, useTriangleStrips);
                renderer.material = group.material;
                renderer.enabled = true;
            }
            else
            {
                GameObject child = new GameObject(StockNames.CombinedChildName);
                child.transform.parent = transform;
                child.transform.localScale = Vector3.one;
                child.transform.localRotation = Quaternion.identity;
                child.transform.localPosition = Vector3.zero;
                child.AddComponent(typeof(MeshFilter));
                child.AddComponent(StockNames.MeshRendererClass);
                child.renderer.material = group.material;
                MeshFilter filter = (MeshFilter)child.GetComponent(typeof(MeshFilter));
                filter.mesh = MeshCombineUtility.Combine(group.pieces, useTriangleStrips);
            }
        }
    }

    // The pieces of one material that one combined mesh holds.
    class MeshGroup
    {
        public Material material;
        public MeshCombineUtility.MeshInstance[] pieces;
    }

    // Consecutive runs of the material's pieces, each within the vertex limit (a piece is never cut).
    static void SplitByVertexLimit(Material material, ArrayList pieces, ArrayList groups)
    {
        ArrayList run = new ArrayList();
        int vertices = 0;
        foreach (MeshCombineUtility.MeshInstance piece in pieces)
        {
            int count = piece.sourceMesh.vertexCount;
            if (run.Count > 0 && vertices + count > kMeshVertexLimit)
            {
                AddGroup(material, run, groups);
                run = new ArrayList();
                vertices = 0;
            }
            run.Add(piece);
            vertices += count;
        }
        if (run.Count > 0)
            AddGroup(material, run, groups);
    }

    static void AddGroup(Material material, ArrayList run, ArrayList groups)
    {
        MeshGroup group = new MeshGroup();
        group.material = material;
        group.pieces = (MeshCombineUtility.MeshInstance[])run.ToArray(typeof(MeshCombineUtility.MeshInstance));
        groups.Add(group);
    }

    // The script language's top-level body: runs before Start and does nothing.
    public virtual void Main()
    {
    }
}
