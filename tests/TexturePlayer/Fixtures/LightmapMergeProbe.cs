using System.Collections;
using QueltEngine;

// The lightmaps of an additive load: level 1 (texture.json's "level0" file) brings two lightmaps, a
// renderer on its second one and a renderer without. Merged over three lightmaps the script set, the
// scene holds five, the level's follow in order, the lightmapped renderer's index moves past the
// three and the other keeps none; drawn, it shows the fifth lightmap.
namespace QueltTexturePlayerTest
{
public class LightmapMergeProbe : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (++frame == 2)
            StartCoroutine(Merge());
    }

    static string Name(Texture texture) { return texture == null ? "null" : "'" + texture.name + "'"; }

    IEnumerator Merge()
    {
        LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData(), new LightmapData() };
        Application.LoadLevelAdditive(1);
        // The synchronous additive form is done in the next frame.
        yield return null;
        yield return null;
        GameObject lit = GameObject.Find("Lightmapped");
        GameObject plain = GameObject.Find("Not Lightmapped");
        LightmapData[] maps = LightmapSettings.lightmaps;
        string text = "merged count=" + maps.Length;
        if (maps.Length == 5)
            text += " third=" + Name(maps[2].lightmapFar) + " fourth=" + Name(maps[3].lightmapFar) +
                    " fifth=" + Name(maps[4].lightmapFar);
        text += " lit=" + (lit == null ? "missing" : lit.renderer.lightmapIndex.ToString()) +
                " plain=" + (plain == null ? "missing" : plain.renderer.lightmapIndex.ToString());
        Debug.Log("lightmap-merge: " + text);
        if (lit != null)
            Debug.Log("lightmap-merge: drawn " + Drawn(lit));
    }

    // The merged renderer given a quad and a material that shows its lightmap, far beside the scene,
    // drawn by a camera of its own into a render texture: the corners of the 8 x 8 picture read back.
    static string Drawn(GameObject lit)
    {
        Mesh quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
        quad.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        quad.uv2 = quad.uv;
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        lit.AddComponent(typeof(MeshFilter));
        (lit.GetComponent(typeof(MeshFilter)) as MeshFilter).sharedMesh = quad;
        lit.renderer.sharedMaterial = new Material(
            "Shader \"Hidden/Probe Lightmapped\" { SubShader { Pass { Cull Off SetTexture [quelt_Lightmap] { combine texture } } } }");
        lit.transform.position = new Vector3(-3000, 0, 10);
        GameObject holder = new GameObject("Lightmap Camera");
        holder.transform.position = new Vector3(-3000, 0, 0);
        Camera camera = holder.AddComponent(typeof(Camera)) as Camera;
        camera.enabled = false;
        camera.orthographic = true;
        camera.orthographicSize = 1;
        camera.aspect = 1;
        camera.clearFlags = CameraClearFlags.SolidColour;
        camera.backgroundColor = Color.black;
        RenderTexture target = new RenderTexture(8, 8, 16);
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
        Object.Destroy(holder);
        return text;
    }
}
}
