using System;
using QueltEngine;

namespace QueltMeshTest
{
// Each method drives the managed mesh API and answers what it saw as text, or the mesh it made for the
// native side to inspect.
public static partial class MeshScripts
{
    static Vector3[] Square()
    {
        return new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
    }

    static string Join(int[] values)
    {
        string text = "";
        for (int i = 0; i < values.Length; ++i)
            text += (i == 0 ? "" : " ") + values[i];
        return text;
    }

    // A mesh filter's shared mesh and its own copy: the copy is made once, replaces the shared mesh,
    // and null clears the filter.
    public static string FilterMeshes()
    {
        GameObject holder = new GameObject("filtered");
        MeshFilter filter = (MeshFilter)holder.AddComponent(typeof(MeshFilter));
        string text = "empty " + (filter.sharedMesh == null);
        Mesh square = NewSquare();
        filter.sharedMesh = square;
        text += ", shared " + (filter.sharedMesh == square);
        Mesh copy = filter.mesh;
        text += ", copy " + (copy != square) + " " + copy.vertexCount;
        text += ", same copy " + (filter.mesh == copy) + ", now shared " + (filter.sharedMesh == copy);
        filter.sharedMesh = null;
        text += ", cleared " + (filter.sharedMesh == null);
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }

    public static Mesh NewSquare()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = Square();
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        return mesh;
    }

    public static string Channels()
    {
        Mesh mesh = NewSquare();
        string seen = "normals " + mesh.normals.Length + ", colors " + mesh.colors.Length;
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        mesh.uv1 = mesh.uv;
        seen += ", uv2[2].x " + mesh.uv2[2].x;
        mesh.uv2 = new Vector2[] { new Vector2(5, 5), new Vector2(5, 5), new Vector2(5, 5), new Vector2(5, 5) };
        seen += ", uv1[0].y " + mesh.uv1[0].y;
        Color orange = new Color(1, 128 / 255.0f, 0, 1);
        mesh.colors = new Color[] { orange, orange, orange, orange };
        Color back = mesh.colors[3];
        seen += ", green " + (back.g == 128 / 255.0f ? "128/255" : back.g.ToString());
        mesh.normals = new Vector3[] { new Vector3(0, 0, -1), new Vector3(0, 0, -1), new Vector3(0, 0, -1), new Vector3(0, 0, -1) };
        mesh.normals = new Vector3[3];
        seen += ", normals after a short array " + mesh.normals.Length + " z " + mesh.normals[0].z;
        mesh.normals = null;
        seen += ", after null " + mesh.normals.Length;
        return seen;
    }

    public static string SubMeshes()
    {
        Mesh mesh = NewSquare();
        mesh.subMeshCount = 3;
        mesh.SetTriangles(new int[] { 0, 1, 3 }, 1);
        mesh.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 2);
        string seen = "count " + mesh.subMeshCount + ", all " + Join(mesh.triangles) + ", strip " +
                      Join(mesh.GetTriangleStrip(2)) + ", strip of a list " + mesh.GetTriangleStrip(1).Length;
        seen += ", out of range " + mesh.GetTriangles(7).Length;
        mesh.triangles = new int[] { 2, 1, 0 };
        seen += ", after set_triangles " + mesh.subMeshCount;
        return seen;
    }

    public static Mesh WithoutCollisionRebuild()
    {
        Mesh mesh = NewSquare();
        mesh.SetTrianglesDontRebuildCollisionTriangles(new int[] { 0, 1, 2, 3 }, true, 0);
        return mesh;
    }

    public static string Refusals()
    {
        Mesh mesh = NewSquare();
        mesh.vertices = new Vector3[65536];
        mesh.vertices = new Vector3[2];
        mesh.SetTriangles(new int[] { 0, 1 }, 0);
        mesh.SetTriangles(new int[] { 0, 1, 9 }, 0);
        mesh.SetTriangles(new int[] { 0, 1, 2 }, 4);
        mesh.subMeshCount = -1;
        return "vertices " + mesh.vertexCount + ", triangles " + Join(mesh.triangles) + ", sub-meshes " + mesh.subMeshCount;
    }

    public static string NullArrays()
    {
        string seen = "";
        Mesh mesh = NewSquare();
        try { mesh.vertices = null; } catch (NullReferenceException e) { seen += "vertices raise '" + e.Message + "'"; }
        try { mesh.tangents = null; } catch (NullReferenceException) { seen += ", tangents raise"; }
        mesh.uv = null;
        mesh.boneWeights = null;
        seen += ", others empty";
        QueltEngine.Object.DestroyImmediate(mesh);
        try { mesh.vertices = null; } catch (NullReferenceException) { seen += ", destroyed vertices raise"; }
        try { int n = mesh.vertexCount; seen += n; } catch (NullReferenceException) { seen += ", destroyed members raise"; }
        return seen;
    }

    public static string BoundsAndRecalculation()
    {
        Mesh mesh = NewSquare();
        Bounds box = mesh.bounds;
        string seen = "extents " + box.extents.x + " " + box.extents.y;
        Bounds moved = new Bounds();
        moved.center = new Vector3(1, 2, 3);
        moved.extents = new Vector3(4, 5, 6);
        mesh.bounds = moved;
        seen += ", set " + mesh.bounds.center.z + " " + mesh.bounds.extents.x;
        mesh.RecalculateBounds();
        seen += ", recalculated " + mesh.bounds.center.z;
        mesh.RecalculateNormals();
        seen += ", normal z " + mesh.normals[1].z;
        mesh.Optimize();
        seen += ", optimized strip " + Join(mesh.GetTriangleStrip(0));
        mesh.Clear();
        seen += ", cleared " + mesh.vertexCount + " " + mesh.subMeshCount;
        return seen;
    }

    public static string Combining()
    {
        Mesh a = NewSquare();
        Mesh b = NewSquare();
        CombineInstance[] inputs = new CombineInstance[2];
        inputs[0].mesh = a;
        inputs[1].mesh = b;
        Matrix4x4 shifted = Matrix4x4.identity;
        shifted.e03 = 10;
        inputs[0].transform = shifted;
        inputs[1].transform = shifted;
        Mesh output = new Mesh();
        output.CombineMeshes(inputs);
        string seen = "merged " + output.vertexCount + " " + output.subMeshCount + " " + output.triangles.Length +
                      " x " + output.vertices[2].x;
        output.CombineMeshes(inputs, false, false);
        seen += ", apart " + output.subMeshCount + " x " + output.vertices[2].x;
        inputs[1].mesh = output;
        output.CombineMeshes(inputs);
        seen += ", into itself " + output.vertexCount;
        output.CombineMeshes(null);
        seen += ", null " + output.vertexCount;
        return seen;
    }

    public static string Skin()
    {
        Mesh mesh = NewSquare();
        BoneWeight[] weights = new BoneWeight[4];
        weights[2].weight0 = 0.25f;
        weights[2].boneIndex3 = 7;
        mesh.boneWeights = weights;
        Matrix4x4 pose = new Matrix4x4();
        pose.e03 = 2;
        mesh.bindposes = new Matrix4x4[] { pose, pose, pose };
        return "weights " + mesh.boneWeights.Length + " " + mesh.boneWeights[2].weight0 + " " + mesh.boneWeights[2].boneIndex3 +
               ", poses " + mesh.bindposes.Length + " " + mesh.bindposes[1].e03;
    }

    public static string BoneWeightIdentity()
    {
        BoneWeight zero = new BoneWeight();
        BoneWeight one = new BoneWeight();
        one.weight0 = 1;
        one.boneIndex0 = 3;
        BoneWeight near = one;
        near.weight0 = 1 - 1e-7f;
        object boxed = one;
        return "hashes " + zero.GetHashCode() + " " + one.GetHashCode() + ", boxed " + boxed.GetHashCode() +
               ", near == " + (near == one) + " Equals " + near.Equals(one) + " != " + (near != one) +
               ", self Equals " + boxed.Equals(one) + ", with a Vector4 " + one.Equals(new Vector4(1, 0, 0, 0)) +
               ", with null " + one.Equals(null);
    }
}
}
