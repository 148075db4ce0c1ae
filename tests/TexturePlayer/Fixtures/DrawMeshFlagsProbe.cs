using QueltEngine;

// Graphics.DrawMesh with each pair of shadow flags, in both the position-rotation and the matrix form,
// queued for a camera of its own far from the scene and drawn by its render: the square is drawn
// whatever the flags say, and only by that render.
namespace QueltTexturePlayerTest
{
public static class DrawMeshFlagsProbe
{
    const string kYellow = "Shader \"Probe/FlagsYellow\" { SubShader { Pass { Cull Off Color (1, 1, 0, 1) } } }";

    static string Middle(Camera camera)
    {
        Color c = CameraPixel.After(camera, 1, 16, 16);
        return c.r > 0.8f && c.g > 0.8f && c.b < 0.2f ? "drawn" : c.r < 0.2f && c.g < 0.2f && c.b < 0.2f ? "empty" : "?";
    }

    public static void Run()
    {
        Vector3 place = new Vector3(5000, 5000, 0);
        Camera camera = CameraPixel.Make("flags camera", place - new Vector3(0, 0, 5), 2);

        Mesh square = new Mesh();
        square.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0),
                                          new Vector3(1, -1, 0) };
        square.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        Material yellow = new Material(kYellow);
        string text = "none " + Middle(camera);
        foreach (bool cast in new bool[] { false, true })
            foreach (bool receive in new bool[] { false, true })
            {
                Graphics.DrawMesh(square, place, Quaternion.identity, yellow, 0, camera, 0, null, cast, receive);
                text += " tr " + cast + "," + receive + " " + Middle(camera);
                Graphics.DrawMesh(square, Matrix4x4.TRS(place, Quaternion.identity, Vector3.one), yellow, 0, camera, 0,
                                  null, cast, receive);
                text += " matrix " + Middle(camera);
            }
        text += " after " + Middle(camera);
        Debug.Log("drawmeshflags: " + text);
        CameraPixel.Remove(camera);
        Object.DestroyImmediate(square);
        Object.DestroyImmediate(yellow);
    }
}
}
