using System;
using System.Collections;
using System.Collections.Generic;

namespace QueltEngine
{
// Static batching: the meshes of renderers that do not move are merged into shared meshes of at most
// 64000 vertices, one sub-mesh per batched material slot, so that renderers with the same material and
// lightmap draw from one buffer. Each batched renderer keeps its materials, points its mesh filter at
// the combined mesh and each slot at its sub-mesh, and draws with the batch root's matrix. Nothing
// undoes a batch; batched renderers are skipped by later passes.
public sealed class StaticBatchingUtility
{
    // Every game object under the root (every game object for a null root).
    public static void Combine(GameObject staticBatchRoot)
    {
        InternalStaticBatchingUtility.Combine(staticBatchRoot, true);
    }

    // Exactly these game objects; the array is sorted in place.
    public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
    {
        InternalStaticBatchingUtility.Combine(gos, staticBatchRoot, true);
    }
}

internal class InternalStaticBatchingUtility
{
    const int kMaxVerticesInBatch = 64000;
    const string kCombinedMeshPrefix = "Combined Mesh";

    public static void Combine(GameObject staticBatchRoot, bool generateTriangleStrips)
    {
        Combine(staticBatchRoot, false, generateTriangleStrips);
    }

    public static void Combine(GameObject staticBatchRoot, bool combineOnlyStatic, bool generateTriangleStrips)
    {
        Object[] all = Object.FindObjectsOfType(typeof(GameObject));
        List<GameObject> kept = new List<GameObject>();
        foreach (Object candidate in all)
        {
            GameObject go = candidate as GameObject;
            if (go == null)
                continue;
            if (staticBatchRoot != null && !go.transform.IsChildOf(staticBatchRoot.transform))
                continue;
            if (combineOnlyStatic && !go.isStatic)
                continue;
            kept.Add(go);
        }
        Combine(kept.ToArray(), staticBatchRoot, generateTriangleStrips);
    }

    public static void Combine(GameObject[] gos, GameObject staticBatchRoot, bool generateTriangleStrips)
    {
        Matrix4x4 rootMatrix = Matrix4x4.identity;
        Transform rootTransform = null;
        if (staticBatchRoot != null)
        {
            rootMatrix = staticBatchRoot.transform.worldToLocalMatrix;
            rootTransform = staticBatchRoot.transform;
        }
        int batchIndex = 0;
        int verticesInBatch = 0;
        List<MeshSubsetCombineUtility.MeshInstance> meshes = new List<MeshSubsetCombineUtility.MeshInstance>();
        List<MeshSubsetCombineUtility.SubMeshInstance> subMeshes = new List<MeshSubsetCombineUtility.SubMeshInstance>();

        Array.Sort(gos, new SortGO());
        foreach (GameObject go in gos)
        {
            MeshFilter filter = go == null ? null : go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            if (filter == null)
                continue;
            Mesh mesh = filter.sharedMesh;
            if (mesh == null)
                continue;
            Renderer renderer = filter.renderer;
            if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                continue;

            if (verticesInBatch + mesh.vertexCount > kMaxVerticesInBatch)
            {
                MakeBatch(meshes, subMeshes, rootTransform, batchIndex, generateTriangleStrips);
                ++batchIndex;
                meshes.Clear();
                subMeshes.Clear();
                verticesInBatch = 0;
            }

            MeshSubsetCombineUtility.MeshInstance instance = new MeshSubsetCombineUtility.MeshInstance();
            instance.mesh = mesh;
            instance.renderer = renderer;
            instance.transform = rootMatrix * go.transform.localToWorldMatrix;
            instance.lightmapTilingOffset = renderer.lightmapTilingOffset;
            meshes.Add(instance);

            bool negativeScale = TransformHasNegativeScale(go.transform);
            Material[] materials = renderer.sharedMaterials;
            if (materials.Length > mesh.subMeshCount)
                Debug.LogWarning("Mesh has more materials (" + materials.Length + ") than subsets (" +
                                 mesh.subMeshCount + ")");
            int slots = Math.Min(materials.Length, mesh.subMeshCount);
            for (int slot = 0; slot < slots; ++slot)
            {
                MeshSubsetCombineUtility.SubMeshInstance subMesh = new MeshSubsetCombineUtility.SubMeshInstance();
                subMesh.mesh = mesh;
                subMesh.vertexOffset = verticesInBatch;
                subMesh.gameObject = go;
                subMesh.subMeshIndex = slot;
                subMesh.negativeScale = negativeScale;
                subMeshes.Add(subMesh);
            }
            verticesInBatch += mesh.vertexCount;
        }
        MakeBatch(meshes, subMeshes, rootTransform, batchIndex, generateTriangleStrips);
    }

    public static void MakeBatch(List<MeshSubsetCombineUtility.MeshInstance> meshes,
                                 List<MeshSubsetCombineUtility.SubMeshInstance> subMeshes, Transform staticBatchRootTransform,
                                 int batchIndex, bool generateTriangleStrips)
    {
        if (meshes.Count < 2)
            return;
        MeshSubsetCombineUtility.MeshInstance[] meshArray = meshes.ToArray();
        MeshSubsetCombineUtility.SubMeshInstance[] subMeshArray = subMeshes.ToArray();
        string name = kCombinedMeshPrefix + " (" +
                      (staticBatchRootTransform != null ? staticBatchRootTransform.name : "root: scene") + ")";
        if (batchIndex > 0)
            name += " " + (batchIndex + 1);
        Mesh combined = MeshSubsetCombineUtility.CombineVertices(meshArray, name);
        MeshSubsetCombineUtility.CombineIndices(subMeshArray, generateTriangleStrips, ref combined);
        for (int k = 0; k < subMeshArray.Length; ++k)
        {
            GameObject go = subMeshArray[k].gameObject;
            MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            Renderer renderer = filter.renderer;
            renderer.SetSubsetIndex(subMeshArray[k].subMeshIndex, k);
            renderer.staticBatchRootTransform = staticBatchRootTransform;
            filter.sharedMesh = combined;
            // Leaving and re-entering the scene gives the renderer its new mesh and bounds.
            renderer.enabled = false;
            renderer.enabled = true;
        }
    }

    public static bool TransformHasNegativeScale(Transform t)
    {
        Vector3 scale = t.lossyScale;
        int negative = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
        return negative % 2 == 1;
    }

    // By first material, then lightmap. A renderer without a first material is keyed 0 like an object
    // without renderer, so such an object no longer stops the whole pass.
    internal class SortGO : IComparer
    {
        int IComparer.Compare(object a, object b)
        {
            if (a == b)
                return 0;
            Renderer first = GetRenderer(a as GameObject);
            Renderer second = GetRenderer(b as GameObject);
            int materials = GetMaterialId(first).CompareTo(GetMaterialId(second));
            if (materials != 0)
                return materials;
            return GetLightmapIndex(first).CompareTo(GetLightmapIndex(second));
        }

        public static int GetMaterialId(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material == null ? 0 : material.GetInstanceID();
        }

        public static int GetLightmapIndex(Renderer renderer)
        {
            if (renderer == null)
                return -1;
            return renderer.lightmapIndex;
        }

        public static Renderer GetRenderer(GameObject go)
        {
            if (go == null)
                return null;
            MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            if (filter == null)
                return null;
            return filter.renderer;
        }
    }
}

internal class MeshSubsetCombineUtility
{
    public struct MeshInstance
    {
        public Mesh mesh;
        public Renderer renderer;
        public Matrix4x4 transform;
        public Vector4 lightmapTilingOffset;
    }

    public struct SubMeshInstance
    {
        public Mesh mesh;
        public int vertexOffset;
        public GameObject gameObject;
        public int subMeshIndex;
        public bool negativeScale;
    }

    static readonly Vector4 kNoLightmapPlacement = new Vector4(1, 1, 0, 0);

    public static Mesh CombineVertices(MeshInstance[] meshes, string meshName)
    {
        int vertexCount = 0;
        bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false;
        foreach (MeshInstance instance in meshes)
        {
            vertexCount += instance.mesh.vertexCount;
            hasNormals |= instance.mesh.normals.Length > 0;
            hasTangents |= instance.mesh.tangents.Length > 0;
            hasUV |= instance.mesh.uv.Length > 0;
            hasColors |= instance.mesh.colors.Length > 0;
            hasUV1 |= instance.mesh.uv1.Length > 0 || instance.lightmapTilingOffset != kNoLightmapPlacement;
        }
        Vector3[] vertices = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[hasNormals ? vertexCount : 0];
        Vector4[] tangents = new Vector4[hasTangents ? vertexCount : 0];
        Vector2[] uv = new Vector2[hasUV ? vertexCount : 0];
        Vector2[] uv1 = new Vector2[hasUV1 ? vertexCount : 0];
        Color[] colors = new Color[hasColors ? vertexCount : 0];

        int offset = 0;
        foreach (MeshInstance instance in meshes)
            TransformPositions(instance.mesh.vertexCount, instance.mesh.vertices, vertices, ref offset, instance.transform);
        if (hasNormals)
        {
            offset = 0;
            foreach (MeshInstance instance in meshes)
                TransformNormals(instance.mesh.vertexCount, instance.mesh.normals, normals, ref offset,
                                 instance.transform.inverse.transpose);
        }
        if (hasTangents)
        {
            offset = 0;
            foreach (MeshInstance instance in meshes)
                TransformTangents(instance.mesh.vertexCount, instance.mesh.tangents, tangents, ref offset,
                                  instance.transform.inverse.transpose);
        }
        if (hasUV)
        {
            offset = 0;
            foreach (MeshInstance instance in meshes)
                Copy(instance.mesh.vertexCount, instance.mesh.uv, uv, ref offset);
        }
        if (hasUV1)
        {
            offset = 0;
            foreach (MeshInstance instance in meshes)
            {
                Vector2[] source = instance.mesh.uv1;
                if (source.Length == 0)
                    source = instance.mesh.uv;
                if (source.Length == 0)
                {
                    Debug.LogError("Mesh has neither secondary nor primary texture coordinates to place its lightmap with");
                    offset += instance.mesh.vertexCount;
                }
                else if (instance.lightmapTilingOffset == kNoLightmapPlacement)
                    Copy(instance.mesh.vertexCount, source, uv1, ref offset);
                else
                    CopyLightmapUV(instance.mesh.vertexCount, source, uv1, instance.lightmapTilingOffset, ref offset);
            }
        }
        if (hasColors)
        {
            offset = 0;
            foreach (MeshInstance instance in meshes)
                CopyColors(instance.mesh.vertexCount, instance.mesh.colors, colors, ref offset);
        }

        Mesh combined = new Mesh();
        combined.name = meshName;
        combined.vertices = vertices;
        combined.normals = normals;
        combined.colors = colors;
        combined.uv = uv;
        combined.uv1 = uv1;
        combined.tangents = tangents;
        return combined;
    }

    public static void CombineIndices(SubMeshInstance[] subMeshes, bool generateStrips, ref Mesh combined)
    {
        bool strips = generateStrips;
        if (strips)
            foreach (SubMeshInstance instance in subMeshes)
                if (instance.mesh.GetTriangleStrip(instance.subMeshIndex).Length == 0)
                {
                    strips = false;
                    break;
                }
        combined.subMeshCount = subMeshes.Length;
        for (int j = 0; j < subMeshes.Length; ++j)
        {
            SubMeshInstance instance = subMeshes[j];
            int[] source = strips ? instance.mesh.GetTriangleStrip(instance.subMeshIndex)
                                  : instance.mesh.GetTriangles(instance.subMeshIndex);
            int n = source.Length;
            int o = instance.vertexOffset;
            int[] indices;
            if (!instance.negativeScale)
            {
                indices = new int[n];
                for (int k = 0; k < n; ++k)
                    indices[k] = source[k] + o;
            }
            else if (strips)
            {
                // The first index twice: one degenerate triangle flips the winding of all that follow.
                indices = new int[n == 0 ? 0 : n + 1];
                for (int k = 0; k < n; ++k)
                    indices[k + 1] = source[k] + o;
                if (n > 0)
                    indices[0] = source[0] + o;
            }
            else
            {
                indices = new int[n];
                for (int k = 0; k < n; ++k)
                    indices[k] = source[n - 1 - k] + o;
            }
            combined.SetTrianglesDontRebuildCollisionTriangles(indices, strips, j);
        }
    }

    public static void Copy(int vertexCount, Vector2[] source, Vector2[] destination, ref int offset)
    {
        for (int i = 0; i < source.Length; ++i)
            destination[offset + i] = source[i];
        offset += vertexCount;
    }

    public static void CopyColors(int vertexCount, Color[] source, Color[] destination, ref int offset)
    {
        for (int i = 0; i < vertexCount; ++i)
            destination[offset + i] = i < source.Length ? source[i] : new Color(1, 1, 1, 1);
        offset += vertexCount;
    }

    public static void CopyLightmapUV(int vertexCount, Vector2[] source, Vector2[] destination, Vector4 tilingOffset,
                                      ref int offset)
    {
        for (int i = 0; i < source.Length; ++i)
            destination[offset + i] = new Vector2((float)((double)source[i].x * tilingOffset.x + tilingOffset.z),
                                                  (float)((double)source[i].y * tilingOffset.y + tilingOffset.w));
        offset += vertexCount;
    }

    public static void TransformPositions(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                          Matrix4x4 transform)
    {
        for (int i = 0; i < source.Length; ++i)
            destination[offset + i] = transform.MultiplyPoint(source[i]);
        offset += vertexCount;
    }

    public static void TransformNormals(int vertexCount, Vector3[] source, Vector3[] destination, ref int offset,
                                        Matrix4x4 transform)
    {
        for (int i = 0; i < vertexCount; ++i)
            destination[offset + i] = i < source.Length ? transform.MultiplyVector(source[i]).normalized : new Vector3(0, 1, 0);
        offset += vertexCount;
    }

    public static void TransformTangents(int vertexCount, Vector4[] source, Vector4[] destination, ref int offset,
                                         Matrix4x4 transform)
    {
        for (int i = 0; i < vertexCount; ++i)
        {
            if (i < source.Length)
            {
                Vector3 direction = transform.MultiplyVector(new Vector3(source[i].x, source[i].y, source[i].z)).normalized;
                destination[offset + i] = new Vector4(direction.x, direction.y, direction.z, source[i].w);
            }
            else
                destination[offset + i] = new Vector4(0, 0, 1, 0);
        }
        offset += vertexCount;
    }
}
}
