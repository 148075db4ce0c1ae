using System;
using QueltEngine;

namespace QueltMeshTest
{
// The managed Renderer members on a mesh renderer that a script adds; each method answers what it saw.
public static partial class MeshScripts
{
    const string kSolidShader = "Shader \"Test/Solid\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }";

    static MeshRenderer NewRenderer(out GameObject holder)
    {
        holder = new GameObject("drawn");
        MeshFilter filter = (MeshFilter)holder.AddComponent(typeof(MeshFilter));
        filter.sharedMesh = NewSquare();
        return (MeshRenderer)holder.AddComponent(typeof(MeshRenderer));
    }

    static string Describe(Material[] materials)
    {
        string text = materials.Length.ToString();
        foreach (Material material in materials)
            text += " " + (material == null ? "null" : material.name);
        return text;
    }

    // Shared and instantiated materials: null before any slot, a copy of its own for `material`, and
    // arrays whose null or non-material elements leave empty slots.
    public static string Materials()
    {
        GameObject holder;
        MeshRenderer renderer = NewRenderer(out holder);
        string text = "none " + (renderer.sharedMaterial == null) + " " + renderer.sharedMaterials.Length;
        Material solid = new Material(kSolidShader);
        solid.name = "solid";
        renderer.sharedMaterial = solid;
        text += ", shared " + (renderer.sharedMaterial == solid) + " " + renderer.sharedMaterials.Length;
        Material own = renderer.material;
        text += ", own " + (own != solid) + " '" + own.name + "' kept " + (renderer.material == own)
            + " slot " + (renderer.sharedMaterial == own);
        renderer.sharedMaterials = new Material[] { solid, null, solid };
        text += ", array " + Describe(renderer.sharedMaterials);
        renderer.materials = new Material[] { solid };
        Material[] copies = renderer.materials;
        text += ", copies " + copies.Length + " " + (copies[0] != solid);
        try
        {
            renderer.sharedMaterials = null;
            text += ", null accepted";
        }
        catch (NullReferenceException e)
        {
            text += ", null raises '" + e.Message + "'";
        }
        text += " " + renderer.sharedMaterials.Length;
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }

    // The flags, lightmap settings, matrices and bounds a script reads and writes.
    public static string State()
    {
        GameObject holder;
        MeshRenderer renderer = NewRenderer(out holder);
        holder.transform.position = new Vector3(10, 0, 0);
        holder.transform.localScale = new Vector3(2, 2, 2);
        string text = "enabled " + renderer.enabled;
        renderer.enabled = false;
        text += " " + renderer.enabled;
        renderer.castShadows = false;
        renderer.receiveShadows = false;
        text += ", shadows " + renderer.castShadows + " " + renderer.receiveShadows;
        text += ", lightmap " + renderer.lightmapIndex;
        renderer.lightmapIndex = 3;
        text += " " + renderer.lightmapIndex;
        renderer.lightmapIndex = 300;
        text += " " + renderer.lightmapIndex;
        renderer.lightmapTilingOffset = new Vector4(0.5f, 0.25f, 0.125f, 1);
        Vector4 tiling = renderer.lightmapTilingOffset;
        text += ", tiling " + tiling.x + " " + tiling.y + " " + tiling.z + " " + tiling.w;
        renderer.enabled = true;
        Bounds bounds = renderer.bounds;
        text += ", bounds " + bounds.center.x + " " + bounds.extents.x + " " + bounds.extents.y;
        Vector3 corner = renderer.localToWorldMatrix.MultiplyPoint(new Vector3(1, 1, 0));
        Vector3 back = renderer.worldToLocalMatrix.MultiplyPoint(corner);
        text += ", corner " + corner.x + " " + corner.y + " back " + back.x;
        text += ", visible " + renderer.isVisible + ", batched " + renderer.isPartOfStaticBatch;
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }

    // SetSubsetIndex: slots below 0 or above 255 are refused and leave the material count (the added
    // renderer's one); slot 2 grows it to 3. The static-batch members read back what the batching
    // utility writes.
    public static string SubsetSlots()
    {
        GameObject holder;
        MeshRenderer renderer = NewRenderer(out holder);
        int before = renderer.staticBatchIndex;
        string text = "slots";
        foreach (int slot in new int[] { -1, 256, int.MaxValue, 2 })
        {
            renderer.SetSubsetIndex(slot, 0);
            text += " " + slot + ":" + renderer.sharedMaterials.Length;
        }
        // With sub-mesh slots the renderer counts as batched: its index is its mesh's instance ID.
        renderer.staticBatchRootTransform = holder.transform;
        text += ", batch " + before + " " + (renderer.staticBatchIndex == renderer.GetComponent<MeshFilter>().sharedMesh.GetInstanceID()) +
                " " + renderer.isPartOfStaticBatch + " " + (renderer.staticBatchRootTransform == holder.transform);
        renderer.staticBatchRootTransform = null;
        text += " " + (renderer.staticBatchRootTransform == null);
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }

    static string Raises(Action action)
    {
        try
        {
            action();
            return "none";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    // The argument before the object: on a destroyed camera or material a missing argument is logged
    // (not raised); IsFiltered resolves nothing at all; a present argument then meets the destroyed object.
    public static string ArgumentsFirst()
    {
        GameObject holder = new GameObject("copied");
        Camera camera = (Camera)holder.AddComponent(typeof(Camera));
        GameObject other = new GameObject("source");
        Camera source = (Camera)other.AddComponent(typeof(Camera));
        Material material = new Material(kSolidShader);
        Material template = new Material(kSolidShader);
        QueltEngine.Object.DestroyImmediate(holder);
        QueltEngine.Object.DestroyImmediate(material);
        string text = "camera null " + Raises(() => camera.CopyFrom(null)) + " filtered " +
                      Raises(() => camera.IsFiltered(null)) + " " + camera.IsFiltered(other) + " source " +
                      Raises(() => camera.CopyFrom(source));
        text += ", material null " + Raises(() => material.CopyPropertiesFromMaterial(null)) + " source " +
                Raises(() => material.CopyPropertiesFromMaterial(template));
        QueltEngine.Object.DestroyImmediate(other);
        QueltEngine.Object.DestroyImmediate(template);
        return text;
    }

    public static string ScriptPasses()
    {
        GameObject holder;
        MeshRenderer renderer = NewRenderer(out holder);
        renderer.Render(0);
        Material solid = new Material(kSolidShader);
        solid.name = "solid";
        string text = "passes " + solid.passCount + ", pass 2 " + solid.SetPass(2);
        renderer.Render(0);
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }
}
}

namespace QueltMeshTest
{
// Render textures, the temporary pool and the refusals of the drawing calls, as scripts see them.
public static partial class MeshScripts
{
    public static string RenderTextures()
    {
        RenderTexture texture = new RenderTexture(64, 32, 16);
        string text = "size " + texture.width + "x" + texture.height + " depth " + texture.depth;
        int[] depths = { 8, 32, -1, 24 };
        foreach (int bits in depths)
        {
            texture.depth = bits;
            text += " " + bits + ">" + texture.depth;
        }
        texture.width = 128;
        text += ", wider " + texture.width + " as texture " + ((Texture)texture).width;
        texture.useMipMap = true;
        texture.isPowerOfTwo = true;
        text += ", flags " + texture.useMipMap + " " + texture.isPowerOfTwo + " " + texture.isCubemap;
        text += ", offset " + texture.GetTexelOffset().x;
        QueltEngine.Object.DestroyImmediate(texture);

        RenderTexture first = RenderTexture.GetTemporary(16, 16, 0);
        RenderTexture.ReleaseTemporary(first);
        RenderTexture again = RenderTexture.GetTemporary(16, 16, 0);
        RenderTexture other = RenderTexture.GetTemporary(16, 16, 0);
        text += ", pool reused " + (again == first) + " second " + (other != again);
        RenderTexture.ReleaseTemporary(again);
        RenderTexture.ReleaseTemporary(other);
        RenderTexture.ReleaseTemporary(null);
        return text;
    }

    static GameObject s_FlagsViewer;

    // Draws queued for a camera of its own, one layer per call: the shadow flags as given, true by the
    // forms without them. Answers the camera's instance ID.
    public static string QueuedShadowFlags()
    {
        s_FlagsViewer = new GameObject("flags viewer");
        Camera camera = (Camera)s_FlagsViewer.AddComponent(typeof(Camera));
        Mesh square = NewSquare();
        Material solid = new Material(kSolidShader);
        Graphics.DrawMesh(square, Vector3.zero, Quaternion.identity, solid, 1, camera, 0, null, false, false);
        Graphics.DrawMesh(square, Vector3.zero, Quaternion.identity, solid, 2, camera, 0, null, false, true);
        Graphics.DrawMesh(square, Vector3.zero, Quaternion.identity, solid, 3, camera, 0, null, true, false);
        Graphics.DrawMesh(square, Matrix4x4.identity, solid, 4, camera, 0, null, false, true);
        Graphics.DrawMesh(square, Matrix4x4.identity, solid, 5, camera, 0, null, true, false);
        Graphics.DrawMesh(square, Vector3.zero, Quaternion.identity, solid, 6, camera, 0, null);
        Graphics.DrawMesh(square, Matrix4x4.identity, solid, 7, camera);
        return camera.GetInstanceID().ToString();
    }

    public static void ForgetFlagsViewer()
    {
        QueltEngine.Object.DestroyImmediate(s_FlagsViewer);
    }

    public static string DrawingRefusals()
    {
        GameObject holder = new GameObject("viewer");
        Camera camera = (Camera)holder.AddComponent(typeof(Camera));
        string text = "cube " + camera.RenderToCubemap((RenderTexture)null) + " " + camera.RenderToCubemap((Cubemap)null) + " " + camera.IsFiltered(null);
        Graphics.Blit(null, null, null);
        Graphics.BlitMultiTap(null, null, null, new Vector2(1, 0));
        Graphics.DrawMeshNow(NewSquare(), Vector3.zero, Quaternion.identity);
        // The older immediate forms are DrawMeshNow: they need a pass too.
        Graphics.DrawMesh(NewSquare(), Vector3.zero, Quaternion.identity);
        Graphics.DrawMesh(NewSquare(), Vector3.zero, Quaternion.identity, 0);
        Graphics.DrawMesh(NewSquare(), Matrix4x4.identity);
        Graphics.DrawMesh(NewSquare(), Matrix4x4.identity, 0);
        MaterialPropertyBlock block = new MaterialPropertyBlock();
        for (int i = 0; i < 20; ++i)
            block.AddMatrix("_M" + i, Matrix4x4.identity);
        block.Clear();
        text += ", ids " + (Shader.PropertyToID("_Color") == Shader.PropertyToID("_Color")) + " "
            + (Shader.PropertyToID("_Color") != Shader.PropertyToID("_MainTex"));
        QueltEngine.Object.DestroyImmediate(holder);
        return text;
    }
}
}
