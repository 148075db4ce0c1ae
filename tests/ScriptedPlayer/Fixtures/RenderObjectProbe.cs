using QueltEngine;

// The script of the immediate-drawing check (tests/ScriptedPlayer/imageeffect.json): after the camera's
// scene, OnRenderObject draws a red quad 5 units in front of the camera with a pass it sets up itself;
// each Update queues a small quad above it whose property block turns it green (the block is cleared
// right after: the queued draw keeps the colour).
namespace QueltScriptedPlayerTest
{
public class RenderObjectProbe : MonoBehaviour
{
    const string kRed = "Shader \"Hidden/Probe Red\" { SubShader { Pass { Cull Off Color (1, 0, 0, 1) } } }";
    const string kTinted = "Shader \"Hidden/Probe Tinted\" { Properties { _Color (\"Colour\", Color) = (1, 0, 0, 1) } " +
        "SubShader { Pass { Cull Off Color [_Color] } } }";
    Material red;
    Material tinted;
    MaterialPropertyBlock block;
    Mesh quad;
    int calls;

    void Start()
    {
        red = new Material(kRed);
        quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0),
                                        new Vector3(1, -1, 0) };
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        tinted = new Material(kTinted);
        block = new MaterialPropertyBlock();
    }

    void Update()
    {
        block.Clear();
        block.AddColor("_Color", new Color(0, 1, 0, 1));
        Graphics.DrawMesh(quad, Matrix4x4.TRS(new Vector3(0, 2, 5), Quaternion.identity, new Vector3(0.5f, 0.5f, 0.5f)),
                          tinted, 0, null, 0, block);
        block.Clear();
    }

    void OnRenderObject()
    {
        if (red == null)
            return;
        if (calls++ == 0)
            Debug.Log("draw: passes=" + red.passCount + " set=" + red.SetPass(0));
        else
            red.SetPass(0);
        Graphics.DrawMeshNow(quad, new Vector3(0, 0, 5), Quaternion.identity);
    }
}
}
