using System.Collections;
using QueltEngine;

// The static batching half of the texture check: six quads under a root (four of one material, two of
// another, one of these mirrored), a seventh whose renderer has no material, and one quad outside the root. On
// frame 3 the script batches the root; the whole frame must look as before (the screenshot of frame 2
// against the last frame) and a window rectangle read before and after must match.
namespace QueltTexturePlayerTest
{
public class BatchProbe : MonoBehaviour
{
    const string kOrange = "Shader \"Hidden/Probe Orange\" { SubShader { Pass { Cull Off Color (1, 0.5, 0, 1) } } }";
    const string kViolet = "Shader \"Hidden/Probe Violet\" { SubShader { Pass { Cull Off Color (0.5, 0, 1, 1) } } }";
    GameObject root;
    GameObject[] quads = new GameObject[8];
    int frame;
    Color[] before;
    string mirroredBefore;

    static void Log(string text) { Debug.Log("batch: " + text); }

    static Mesh Quad()
    {
        Mesh quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-0.5f, -0.5f, 0), new Vector3(-0.5f, 0.5f, 0), new Vector3(0.5f, 0.5f, 0),
                                        new Vector3(0.5f, -0.5f, 0) };
        quad.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        return quad;
    }

    GameObject Make(string name, Mesh mesh, Material material, Vector3 position, Vector3 scale, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.transform.position = position;
        go.transform.localScale = scale;
        MeshFilter filter = go.AddComponent(typeof(MeshFilter)) as MeshFilter;
        filter.sharedMesh = mesh;
        MeshRenderer renderer = go.AddComponent(typeof(MeshRenderer)) as MeshRenderer;
        if (material != null)
            renderer.sharedMaterial = material;
        return go;
    }

    void Start()
    {
        Material orange = new Material(kOrange), violet = new Material(kViolet);
        Mesh mesh = Quad();
        root = new GameObject("Batch Root");
        for (int i = 0; i < 6; ++i)
        {
            // The mirrored quad (drawn from a scaled copy before batching) lies inside the rectangle read.
            Vector3 at = new Vector3(-2.5f + i, i % 2 == 0 ? 0.6f : -0.6f, 8);
            Vector3 scale = i == 5 ? new Vector3(-1, 1, 1) : Vector3.one;
            quads[i] = Make("quad " + i, mesh, i < 4 ? orange : violet, at, scale, root.transform);
        }
        quads[6] = Make("bare", mesh, null, new Vector3(0, 2, 8), Vector3.one, root.transform);
        quads[7] = Make("outside", mesh, orange, new Vector3(0, -2, 8), Vector3.one, null);
    }

    Color[] Read()
    {
        Texture2D texture = new Texture2D(200, 100, TextureFormat.RGB24, false);
        texture.ReadPixels(new Rect(140, 110, 200, 100), 0, 0, false);
        return texture.GetPixels();
    }

    // The mirrored quad's centre on the screen, as one pixel.
    string Mirrored()
    {
        Camera view = GetComponent(typeof(Camera)) as Camera;
        Vector3 at = view.WorldToScreenPoint(quads[5].transform.position);
        Texture2D texture = new Texture2D(1, 1, TextureFormat.RGB24, false);
        texture.ReadPixels(new Rect((int)at.x, (int)at.y, 1, 1), 0, 0, false);
        Color c = texture.GetPixel(0, 0);
        return (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," + (int)(c.b * 255 + 0.5f);
    }

    IEnumerator AtTheEnd(bool first)
    {
        yield return new WaitForEndOfFrame();
        if (first)
        {
            before = Read();
            mirroredBefore = Mirrored();
            yield break;
        }
        Log("mirrored before=" + mirroredBefore + " after=" + Mirrored());
        Color[] after = Read();
        int differing = 0;
        for (int i = 0; i < after.Length; ++i)
            if (after[i] != before[i])
                ++differing;
        Log("pixels differing=" + differing + " of " + after.Length);
    }

    void Update()
    {
        ++frame;
        if (frame == 2)
            StartCoroutine(AtTheEnd(true));
        if (frame != 3)
            return;
        StaticBatchingUtility.Combine(root);
        Mesh combined = quads[0].GetComponent<MeshFilter>().sharedMesh;
        string text = "combined name=" + combined.name + " vertices=" + combined.vertexCount + " subMeshes=" + combined.subMeshCount;
        for (int i = 0; i < 8; ++i)
        {
            Renderer r = quads[i].renderer;
            text += " " + quads[i].name.Replace(" ", "") + "=" + (quads[i].GetComponent<MeshFilter>().sharedMesh == combined) +
                    "," + r.isPartOfStaticBatch;
        }
        Log(text);
        string subMeshes = "";
        for (int k = 0; k < combined.subMeshCount; ++k)
        {
            subMeshes += " [";
            foreach (int index in combined.GetTriangles(k))
                subMeshes += index + " ";
            subMeshes = subMeshes.Trim() + "]";
        }
        Log("subMeshes " + subMeshes.Trim());
        StaticBatchingUtility.Combine(root);
        Log("again same=" + (quads[0].GetComponent<MeshFilter>().sharedMesh == combined));
        StartCoroutine(AtTheEnd(false));
    }
}
}
