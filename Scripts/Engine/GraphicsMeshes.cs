using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The arguments of a queued mesh draw placed by a matrix, in the order the native side reads them.
[StructLayout(LayoutKind.Sequential)]
internal struct Internal_DrawMeshMatrixArguments
{
    public MaterialPropertyBlock properties;
    public Material material;
    public Mesh mesh;
    public Camera camera;
    public int layer;
    public int submeshIndex;
    public Matrix4x4 matrix;
}

// The same placed by a rotation and a position.
[StructLayout(LayoutKind.Sequential)]
internal struct Internal_DrawMeshTRArguments
{
    public MaterialPropertyBlock properties;
    public Material material;
    public Mesh mesh;
    public Camera camera;
    public int layer;
    public int submeshIndex;
    public Quaternion rotation;
    public Vector3 position;
}

// Meshes drawn now or queued for this frame's cameras, and full-screen blits.
public partial class Graphics
{
    // Queued: drawn by every camera of this frame (or only `camera`), culled and lit like a renderer.
    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
    {
        DrawMesh(mesh, position, rotation, material, layer, null, 0, null);
    }

    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                Camera camera)
    {
        DrawMesh(mesh, position, rotation, material, layer, camera, 0, null);
    }

    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                Camera camera, int submeshIndex)
    {
        DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, null);
    }

    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                Camera camera, int submeshIndex, MaterialPropertyBlock properties)
    {
        DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, properties, true, true);
    }

    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                Camera camera, int submeshIndex, MaterialPropertyBlock properties, bool castShadows,
                                bool receiveShadows)
    {
        Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
        arguments.mesh = mesh;
        arguments.position = position;
        arguments.rotation = rotation;
        arguments.material = material;
        arguments.layer = layer;
        arguments.camera = camera;
        arguments.submeshIndex = submeshIndex;
        arguments.properties = properties;
        Internal_DrawMeshTR(ref arguments, castShadows, receiveShadows);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
    {
        DrawMesh(mesh, matrix, material, layer, null, 0, null);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera)
    {
        DrawMesh(mesh, matrix, material, layer, camera, 0, null);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                int submeshIndex)
    {
        DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, null);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                int submeshIndex, MaterialPropertyBlock properties)
    {
        DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, properties, true, true);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                int submeshIndex, MaterialPropertyBlock properties, bool castShadows,
                                bool receiveShadows)
    {
        Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
        arguments.mesh = mesh;
        arguments.matrix = matrix;
        arguments.material = material;
        arguments.layer = layer;
        arguments.camera = camera;
        arguments.submeshIndex = submeshIndex;
        arguments.properties = properties;
        Internal_DrawMeshMatrix(ref arguments, castShadows, receiveShadows);
    }

    // Drawn at once with the pass of the last successful Material.SetPass.
    public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation)
    {
        INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, -1);
    }

    public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
    {
        INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, materialIndex);
    }

    public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix)
    {
        INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, -1);
    }

    public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
    {
        INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
    }

    // The older immediate forms: the same as DrawMeshNow.
    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation)
    {
        DrawMeshNow(mesh, position, rotation);
    }

    public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
    {
        DrawMeshNow(mesh, position, rotation, materialIndex);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix)
    {
        DrawMeshNow(mesh, matrix);
    }

    public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, int materialIndex)
    {
        DrawMeshNow(mesh, matrix, materialIndex);
    }

    // Every pass of the material (pass -1), or one pass, over the whole destination (null: the screen).
    public static void Blit(Texture source, RenderTexture dest, Material mat)
    {
        Internal_BlitMaterial(source, dest, mat, -1);
    }

    public static void Blit(Texture source, RenderTexture dest, Material mat, int pass)
    {
        Internal_BlitMaterial(source, dest, mat, pass);
    }

    // Every pass, unit i sampling the source at offsets[i] texels.
    public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
    {
        Internal_BlitMultiTap(source, dest, mat, offsets);
    }
}
}
