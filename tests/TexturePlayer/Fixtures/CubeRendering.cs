using QueltEngine;

// A camera renders a rig into cubemaps: six walls of six colours around it, 3 units away along each
// axis, with two markers on the +X wall (yellow above its middle, cyan towards -Z). The rig sits far
// below the scene, beyond the main camera's far plane, and the cube camera sees only 10 units, so
// neither sees the other's objects. Everything is destroyed afterwards.
namespace QueltTexturePlayerTest
{
public static class CubeRendering
{
    static void Log(string text) { Debug.Log("cuberender: " + text); }

    static string C(Color c)
    {
        return (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," + (int)(c.b * 255 + 0.5f);
    }

    static GameObject Wall(Vector3 at, Vector3 size, Color colour)
    {
        GameObject wall = GameObject.CreatePrimitive(PrimitiveType.Cube);
        wall.transform.position = at;
        wall.transform.localScale = size;
        string text = "Shader \"Hidden/Cube Wall\" { SubShader { Pass { Cull Off Color (" + colour.r + ", " +
                      colour.g + ", " + colour.b + ", 1) } } }";
        wall.GetComponent<Renderer>().sharedMaterial = new Material(text);
        return wall;
    }

    static string Faces(Cubemap cube)
    {
        string text = "";
        for (int face = 0; face < 6; ++face)
            text += (face == 0 ? "" : " ") + face + "=" + C(cube.GetPixel((CubemapFace)face, 8, 8));
        return text;
    }

    public static void Run()
    {
        Vector3 centre = new Vector3(0, -3000, 0);
        GameObject[] walls = {
            Wall(centre + new Vector3(3, 0, 0), new Vector3(0.1f, 4, 4), new Color(1, 0, 0)),
            Wall(centre + new Vector3(-3, 0, 0), new Vector3(0.1f, 4, 4), new Color(0, 1, 0)),
            Wall(centre + new Vector3(0, 3, 0), new Vector3(4, 0.1f, 4), new Color(0, 0, 1)),
            Wall(centre + new Vector3(0, -3, 0), new Vector3(4, 0.1f, 4), new Color(1, 0, 1)),
            Wall(centre + new Vector3(0, 0, 3), new Vector3(4, 4, 0.1f), new Color(1, 1, 1)),
            Wall(centre + new Vector3(0, 0, -3), new Vector3(4, 4, 0.1f), new Color(0.5f, 0.5f, 0.5f)),
            Wall(centre + new Vector3(2.9f, 2.4f, 0), new Vector3(0.1f, 0.8f, 0.8f), new Color(1, 1, 0)),
            Wall(centre + new Vector3(2.9f, 0, -2.4f), new Vector3(0.1f, 0.8f, 0.8f), new Color(0, 1, 1)) };

        GameObject holder = new GameObject("cube camera");
        holder.transform.position = centre;
        Camera camera = (Camera)holder.AddComponent(typeof(Camera));
        camera.enabled = false;
        camera.clearFlags = CameraClearFlags.SolidColour;
        camera.backgroundColor = Color.black;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 10;
        float fov = camera.fieldOfView;

        Cubemap all = new Cubemap(16, TextureFormat.ARGB32, false);
        bool rendered = camera.RenderToCubemap(all);
        Log("all=" + rendered + " " + Faces(all));
        // Rows are stored top of the face first, columns left to right as seen from the centre.
        Log("markers up=" + C(all.GetPixel(CubemapFace.PlusX, 8, 1)) + " down=" +
            C(all.GetPixel(CubemapFace.PlusX, 8, 12)) + " right=" + C(all.GetPixel(CubemapFace.PlusX, 14, 8)) +
            " left=" + C(all.GetPixel(CubemapFace.PlusX, 3, 8)));
        // The camera's own projection comes back.
        Log("after fov=" + (camera.fieldOfView == fov) + " aspect=" + camera.aspect);

        // Mask 1 renders face 0 only; the others keep what they held.
        Cubemap one = new Cubemap(16, TextureFormat.RGB24, false);
        Color[] grey = new Color[16 * 16];
        for (int i = 0; i < grey.Length; ++i)
            grey[i] = new Color(0.2f, 0.2f, 0.2f);
        for (int face = 0; face < 6; ++face)
            one.SetPixels(grey, (CubemapFace)face);
        Log("one=" + camera.RenderToCubemap(one, 1) + " " + Faces(one));

        Log("alpha=" + camera.RenderToCubemap(new Cubemap(16, TextureFormat.Alpha8, false)) + " null=" +
            camera.RenderToCubemap((Cubemap)null));

        // A cube render texture takes all six faces on the device; made active, it shows face 0 (+X).
        RenderTexture cubeTarget = new RenderTexture(16, 16, 16);
        cubeTarget.isPowerOfTwo = true;
        cubeTarget.isCubemap = true;
        bool intoTarget = camera.RenderToCubemap(cubeTarget);
        RenderTexture.active = cubeTarget;
        Texture2D plusX = new Texture2D(16, 16, TextureFormat.RGB24, false);
        plusX.ReadPixels(new Rect(0, 0, 16, 16), 0, 0);
        RenderTexture.active = null;
        RenderTexture flatTarget = new RenderTexture(16, 16, 16);
        Log("target=" + intoTarget + " face0=" + C(plusX.GetPixel(8, 8)) + " flat=" +
            camera.RenderToCubemap(flatTarget) + " active=" + (RenderTexture.active == null) +
            " target-after=" + (camera.targetTexture == null));
        Object.DestroyImmediate(cubeTarget);
        Object.DestroyImmediate(flatTarget);

        Object.DestroyImmediate(holder);
        foreach (GameObject wall in walls)
            Object.DestroyImmediate(wall);
    }
}
}
