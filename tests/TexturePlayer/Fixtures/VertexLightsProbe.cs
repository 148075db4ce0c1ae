using QueltEngine;

// A script lighting its own drawing with Graphics.SetupVertexLights, seen in pixels. Run from the
// probe's OnPostRender, after the camera drew and its other reads are done: the render settings'
// ambient becomes a colour the device does not hold yet, each case sets the lights from its list and
// draws a lit white square across the middle of the view with DrawMeshNow, and the middle pixel is read
// back. The square shows half the ambient plus every light that got a device light number.
namespace QueltTexturePlayerTest
{
public static class VertexLightsProbe
{
    // White to ambient and diffuse, no specular: the pixel is half the ambient plus the lights' colours.
    const string kLit = "Shader \"Probe/VertexLit\" { SubShader { Pass { Cull Off ZTest Always Lighting On " +
                        "Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) } } } }";

    static string Middle()
    {
        Texture2D read = new Texture2D(1, 1, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(240, 160, 1, 1), 0, 0);
        Color c = read.GetPixel(0, 0);
        Object.DestroyImmediate(read);
        return (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," + (int)(c.b * 255 + 0.5f);
    }

    public static void Run()
    {
        Color ambient = RenderSettings.ambientLight;
        // Halved: (0.2, 0.4, 0.2), 51 steps of the byte each.
        RenderSettings.ambientLight = new Color(0.4f, 0.8f, 0.4f, 1);

        // Directional, travelling along +z from the camera: it meets the square's front head on.
        Light lamp = (Light)new GameObject("vertexLamp").AddComponent(typeof(Light));
        lamp.type = LightType.Directional;
        lamp.color = new Color(0.4f, 0, 0.6f, 1);
        Light gone = (Light)new GameObject("goneLamp").AddComponent(typeof(Light));
        gone.type = LightType.Directional;
        Object.DestroyImmediate(gone.gameObject);

        Mesh square = new Mesh();
        square.vertices = new Vector3[] { new Vector3(-1, -1, 5), new Vector3(-1, 1, 5), new Vector3(1, 1, 5),
                                          new Vector3(1, -1, 5) };
        Vector3 towardsCamera = new Vector3(0, 0, -1);
        square.normals = new Vector3[] { towardsCamera, towardsCamera, towardsCamera, towardsCamera };
        square.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        Material lit = new Material(kLit);

        // Eight empty entries (as many as the device has lights) and a destroyed light before the lamp:
        // empty entries take no number, so the lamp is still light 0.
        Light[] gaps = new Light[] { null, null, null, null, null, null, null, null, gone, lamp };
        string[] names = { "pair", "null", "lit-again", "empty", "gaps" };
        Light[][] lists = { new Light[] { null, lamp }, null, new Light[] { lamp }, new Light[0], gaps };
        string text = "";
        for (int i = 0; i < names.Length; ++i)
        {
            Graphics.SetupVertexLights(lists[i]);
            lit.SetPass(0);
            Graphics.DrawMeshNow(square, Vector3.zero, Quaternion.identity);
            text += " " + names[i] + "=" + Middle();
        }
        Debug.Log("vertexlights:" + text);

        RenderSettings.ambientLight = ambient;
        Object.DestroyImmediate(lamp.gameObject);
        Object.DestroyImmediate(square);
        Object.DestroyImmediate(lit);
    }
}
}
