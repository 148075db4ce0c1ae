using QueltEngine;

// Merges mesh pieces into one mesh: the vertex channels concatenated, positions, normals and tangents
// carried into the combined mesh's space, the index data joined as one triangle list or one strip.
public static class MeshCombineUtility
{
    // One piece to merge.
    public struct MeshInstance
    {
        public Mesh sourceMesh;     // a piece without a mesh is skipped
        public int subMesh;         // whose indices the piece contributes
        public Matrix4x4 placement; // from the piece's mesh space into the combined mesh's space
    }

    // Each copy writes dst[offset + i] for every element of src, then moves offset on by the piece's
    // vertex count (not src's length): a piece that lacks a channel leaves its range at zero.
    public static void Copy(int vertexCount, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 transform)
    {
        for (int i = 0; i < src.Length; i++)
            dst[i + offset] = transform.MultiplyPoint(src[i]);
        offset += vertexCount;
    }

    public static void CopyNormal(int vertexCount, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 transform)
    {
        for (int i = 0; i < src.Length; i++)
            dst[i + offset] = transform.MultiplyVector(src[i]).normalized;
        offset += vertexCount;
    }

    public static void CopyTangents(int vertexCount, Vector4[] src, Vector4[] dst, ref int offset, Matrix4x4 transform)
    {
        for (int i = 0; i < src.Length; i++)
        {
            Vector4 tangent = src[i];
            Vector3 direction = transform.MultiplyVector(new Vector3(tangent.x, tangent.y, tangent.z)).normalized;
            dst[i + offset] = new Vector4(direction.x, direction.y, direction.z, tangent.w);
        }
        offset += vertexCount;
    }

    public static void Copy(int vertexCount, Vector2[] src, Vector2[] dst, ref int offset)
    {
        for (int i = 0; i < src.Length; i++)
            dst[i + offset] = src[i];
        offset += vertexCount;
    }

    public static void CopyColors(int vertexCount, Color[] src, Color[] dst, ref int offset)
    {
        for (int i = 0; i < src.Length; i++)
            dst[i + offset] = src[i];
        offset += vertexCount;
    }

    // A new mesh of all pieces. Strips are joined with degenerate triangles; one piece without a strip
    // turns the whole result into a triangle list.
    public static Mesh Combine(MeshInstance[] pieces, bool generateStrips)
    {
        int vertexCount = 0;
        int triangleCount = 0;
        int stripCount = 0;
        foreach (MeshInstance piece in pieces)
        {
            if (!piece.sourceMesh)
                continue;
            vertexCount += piece.sourceMesh.vertexCount;
            if (generateStrips)
            {
                int stripLength = piece.sourceMesh.GetTriangleStrip(piece.subMesh).Length;
                if (stripLength == 0)
                {
                    generateStrips = false;
                }
                else
                {
                    if (stripCount != 0)
                        stripCount += (stripCount & 1) == 1 ? 3 : 2;
                    stripCount += stripLength;
                }
            }
        }
        if (!generateStrips)
        {
            foreach (MeshInstance piece in pieces)
                if (piece.sourceMesh)
                    triangleCount += piece.sourceMesh.GetTriangles(piece.subMesh).Length;
        }

        Vector3[] vertices = new Vector3[vertexCount];
        Vector3[] normals = new Vector3[vertexCount];
        Vector4[] tangents = new Vector4[vertexCount];
        Vector2[] uv = new Vector2[vertexCount];
        Vector2[] uv1 = new Vector2[vertexCount];
        Color[] colors = new Color[vertexCount];
        int[] triangles = new int[triangleCount];
        int[] strip = new int[stripCount];

        int offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                Copy(piece.sourceMesh.vertexCount, piece.sourceMesh.vertices, vertices, ref offset, piece.placement);
        offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                CopyNormal(piece.sourceMesh.vertexCount, piece.sourceMesh.normals, normals, ref offset,
                           piece.placement.inverse.transpose);
        offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                CopyTangents(piece.sourceMesh.vertexCount, piece.sourceMesh.tangents, tangents, ref offset,
                             piece.placement.inverse.transpose);
        offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                Copy(piece.sourceMesh.vertexCount, piece.sourceMesh.uv, uv, ref offset);
        offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                Copy(piece.sourceMesh.vertexCount, piece.sourceMesh.uv1, uv1, ref offset);
        offset = 0;
        foreach (MeshInstance piece in pieces)
            if (piece.sourceMesh)
                CopyColors(piece.sourceMesh.vertexCount, piece.sourceMesh.colors, colors, ref offset);

        int triangleOffset = 0;
        int stripOffset = 0;
        int vertexOffset = 0;
        foreach (MeshInstance piece in pieces)
        {
            if (!piece.sourceMesh)
                continue;
            if (generateStrips)
            {
                int[] input = piece.sourceMesh.GetTriangleStrip(piece.subMesh);
                if (stripOffset != 0)
                {
                    // Degenerate triangles join the strips and keep the winding of the next one.
                    if ((stripOffset & 1) == 1)
                    {
                        strip[stripOffset + 0] = strip[stripOffset - 1];
                        strip[stripOffset + 1] = input[0] + vertexOffset;
                        strip[stripOffset + 2] = input[0] + vertexOffset;
                        stripOffset += 3;
                    }
                    else
                    {
                        strip[stripOffset + 0] = strip[stripOffset - 1];
                        strip[stripOffset + 1] = input[0] + vertexOffset;
                        stripOffset += 2;
                    }
                }
                for (int i = 0; i < input.Length; i++)
                    strip[i + stripOffset] = input[i] + vertexOffset;
                stripOffset += input.Length;
            }
            else
            {
                int[] input = piece.sourceMesh.GetTriangles(piece.subMesh);
                for (int i = 0; i < input.Length; i++)
                    triangles[i + triangleOffset] = input[i] + vertexOffset;
                triangleOffset += input.Length;
            }
            vertexOffset += piece.sourceMesh.vertexCount;
        }

        Mesh mesh = new Mesh();
        mesh.name = StockNames.CombinedMeshName;
        mesh.vertices = vertices;
        mesh.normals = normals;
        mesh.colors = colors;
        mesh.uv = uv;
        mesh.uv1 = uv1;
        mesh.tangents = tangents;
        if (generateStrips)
            mesh.SetTriangleStrip(strip, 0);
        else
            mesh.triangles = triangles;
        return mesh;
    }
}
