using System.Collections;
using QueltEngine;

// The lightmaps of an additive load: level 1 (texture.json's "level0" file) brings two lightmaps, a
// renderer on its second one and a renderer without. Merged over three lightmaps the script set, the
// scene holds five, the level's follow in order, the lightmapped renderer's index moves past the
// three and the other keeps none.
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
    }
}
}
