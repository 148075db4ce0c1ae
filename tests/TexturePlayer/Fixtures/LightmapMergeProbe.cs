using System.Collections;
using QueltEngine;

// The lightmaps of an additive load: level 1 (texture.json's "level0" file) brings three lightmaps, a
// renderer on its second one, a renderer on its third (an RGBM lightmap) and a renderer without. Merged
// over three lightmaps the script set, the scene holds six, the level's follow in order, the lightmapped
// renderers' indices move past the three and the other keeps none. Drawn with one shader of the three
// light modes, the first shows the fifth lightmap through its lightmap pass, the second the sixth through
// its RGBM pass, and the third its vertex lighting (a red light) through its vertex pass.
namespace QueltTexturePlayerTest
{
public class LightmapMergeProbe : MonoBehaviour
{
    // Vertex: lit white; VertexLM: the lightmap; VertexLMRGBM: the lightmap without its red.
    const string kLightModes =
        "Shader \"Hidden/Probe Light Modes\" { SubShader {" +
        " Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off Lighting On Material { Diffuse (1, 1, 1, 1) } }" +
        " Pass { Tags { \"LightMode\" = \"VertexLM\" } Cull Off SetTexture [quelt_Lightmap] { combine texture } }" +
        " Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } Cull Off SetTexture [quelt_Lightmap] { combine texture }" +
        " SetTexture [quelt_Lightmap] { constantColor (0, 1, 1, 1) combine previous * constant } } } }";

    int frame;

    void Update()
    {
        if (++frame == 2)
            StartCoroutine(Merge());
    }

    static string Name(Texture texture) { return texture == null ? "null" : "'" + texture.name + "'"; }

    static string Index(GameObject holder)
    {
        return holder == null ? "missing" : holder.renderer.lightmapIndex.ToString();
    }

    IEnumerator Merge()
    {
        LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData(), new LightmapData() };
        Application.LoadLevelAdditive(1);
        // The synchronous additive form is done in the next frame.
        yield return null;
        yield return null;
        GameObject lit = GameObject.Find("Lightmapped");
        GameObject rgbm = GameObject.Find("RGBM Lightmapped");
        GameObject plain = GameObject.Find("Not Lightmapped");
        LightmapData[] maps = LightmapSettings.lightmaps;
        string text = "merged count=" + maps.Length;
        if (maps.Length == 6)
            text += " third=" + Name(maps[2].lightmapFar) + " fourth=" + Name(maps[3].lightmapFar) +
                    " fifth=" + Name(maps[4].lightmapFar) + " sixth=" + Name(maps[5].lightmapFar);
        text += " lit=" + Index(lit) + " rgbm=" + Index(rgbm) + " plain=" + Index(plain);
        Debug.Log("lightmap-merge: " + text);
        if (lit == null || rgbm == null || plain == null)
            yield break;
        Material modes = new Material(kLightModes);
        GameObject lamp = new GameObject("Lightmap Lamp");
        Light light = (Light)lamp.AddComponent(typeof(Light));
        light.type = LightType.Directional;
        light.color = Color.red;
        Debug.Log("lightmap-merge: drawn " + Drawn(lit, modes, 0) + " rgbm " + Drawn(rgbm, modes, 1) + " plain " +
                  Drawn(plain, modes, 2));
        Object.Destroy(lamp);
    }

    // The renderer given a quad facing the camera and the shader of the three light modes, far beside the
    // scene, drawn by a camera of its own into a render texture: the corners of the 8 x 8 picture read back.
    static string Drawn(GameObject holder, Material material, int spot)
    {
        Mesh quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
        quad.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        quad.uv2 = quad.uv;
        Vector3 towardCamera = new Vector3(0, 0, -1);
        quad.normals = new Vector3[] { towardCamera, towardCamera, towardCamera, towardCamera };
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        holder.AddComponent(typeof(MeshFilter));
        (holder.GetComponent(typeof(MeshFilter)) as MeshFilter).sharedMesh = quad;
        holder.renderer.sharedMaterial = material;
        Vector3 place = new Vector3(-3000, 100 * spot, 0);
        holder.transform.position = place + new Vector3(0, 0, 10);
        GameObject eye = new GameObject("Lightmap Camera");
        eye.transform.position = place;
        Camera camera = eye.AddComponent(typeof(Camera)) as Camera;
        camera.enabled = false;
        camera.orthographic = true;
        camera.orthographicSize = 1;
        camera.aspect = 1;
        camera.clearFlags = CameraClearFlags.SolidColour;
        camera.backgroundColor = Color.black;
        RenderTexture target = new RenderTexture(8, 8, 16, RenderTextureFormat.RGBA32);
        camera.targetTexture = target;
        camera.Render();
        RenderTexture.active = target;
        Texture2D read = new Texture2D(8, 8, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(0, 0, 8, 8), 0, 0);
        RenderTexture.active = null;
        string text = "";
        foreach (int[] at in new int[][] { new int[] { 1, 1 }, new int[] { 6, 1 }, new int[] { 1, 6 }, new int[] { 6, 6 } })
        {
            Color c = read.GetPixel(at[0], at[1]);
            text += (text.Length == 0 ? "" : ";") + (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," +
                    (int)(c.b * 255 + 0.5f);
        }
        Object.Destroy(eye);
        return text;
    }
}
}
