using QueltEngine;

// A projector set up through its old orthographic names draws what those names set: three red cubes
// in a row (2 units apart, far from the scene) under a projector whose material paints green, seen by
// an orthographic camera of their own. An orthographic size of 1 reaches only the middle cube, 3 all
// three; back to a perspective of 10 degrees, only the middle one again. Each letter is one cube's
// middle, left to right.
namespace QueltTexturePlayerTest
{
public static class ProjectorDrawingProbe
{
    const string kRed = "Shader \"Probe/Red Cube\" { SubShader { Pass { Color (1, 0, 0, 1) } } }";
    const string kGreen =
        "Shader \"Probe/Projected Green\" { SubShader { Pass { ZWrite Off Offset -1, -1 Color (0, 1, 0, 1) } } }";

    static string Row(Camera camera)
    {
        string row = "";
        foreach (int x in new int[] { 8, 16, 24 })
        {
            Color c = CameraPixel.After(camera, x == 8 ? 1 : 0, x, 16);
            row += c.g > 0.8f && c.r < 0.2f ? "g" : c.r > 0.8f && c.g < 0.2f ? "r" : "?";
        }
        return row;
    }

    public static void Run()
    {
        Vector3 place = new Vector3(-5000, 0, 0);
        Material red = new Material(kRed), green = new Material(kGreen);
        GameObject[] cubes = new GameObject[3];
        for (int i = 0; i < 3; ++i)
        {
            cubes[i] = GameObject.CreatePrimitive(PrimitiveType.Cube);
            cubes[i].transform.position = place + new Vector3((i - 1) * 2, 0, 0);
            cubes[i].GetComponent<Renderer>().sharedMaterial = red;
        }
        Camera camera = CameraPixel.Make("projector viewer", place - new Vector3(0, 0, 10), 4);

        GameObject lamp = new GameObject("projector lamp");
        lamp.transform.position = place - new Vector3(0, 0, 5);
        Projector projector = (Projector)lamp.AddComponent(typeof(Projector));
        projector.material = green;
        projector.nearClipPlane = 0.1f;
        projector.farClipPlane = 20;
        projector.fieldOfView = 10;
#pragma warning disable 618 // the old names are what this checks
        projector.isOrthoGraphic = true;
        projector.orthoGraphicSize = 1;
        string text = "sizes 1=" + Row(camera);
        projector.orthoGraphicSize = 3;
        text += " 3=" + Row(camera);
        projector.isOrthoGraphic = false;
#pragma warning restore 618
        text += " perspective=" + Row(camera);
        Debug.Log("projector-drawn: " + text);

        CameraPixel.Remove(camera);
        Object.DestroyImmediate(lamp);
        foreach (GameObject cube in cubes)
            Object.DestroyImmediate(cube);
        Object.DestroyImmediate(red);
        Object.DestroyImmediate(green);
    }
}
}
