using QueltEngine;

// The script of the immediate-drawing check (tests/ScriptedPlayer/imageeffect.json): after the camera's
// scene, OnRenderObject draws a red quad 5 units in front of the camera with a pass it sets up itself.
namespace QueltScriptedPlayerTest
{
public class RenderObjectProbe : MonoBehaviour
{
    const string kRed = "Shader \"Hidden/Probe Red\" { SubShader { Pass { Cull Off Color (1, 0, 0, 1) } } }";
    Material red;
    Mesh quad;
    int calls;

    void Start()
    {
        red = new Material(kRed);
        quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0),
                                        new Vector3(1, -1, 0) };
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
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
