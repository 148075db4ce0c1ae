using System.Collections;
using QueltEngine;

// The screen half of the texture check (tests/TexturePlayer/texture.json, a landscape game of
// 480 x 320 on its turned surface): every frame queues a red square near the game's top left and a
// green one near its bottom right. On frame 2 it asks for two screenshots (the second wins) and, at
// the end of that frame, reads three window rectangles back with ReadPixels; on frame 3 it asks for one
// in a folder that does not exist.
namespace QueltTexturePlayerTest
{
public class ScreenProbe : MonoBehaviour
{
    const string kRed = "Shader \"Hidden/Probe Red\" { SubShader { Pass { Cull Off Color (1, 0, 0, 1) } } }";
    const string kGreen = "Shader \"Hidden/Probe Green\" { SubShader { Pass { Cull Off Color (0, 1, 0, 1) } } }";
    Material red;
    Material green;
    Mesh quad;
    int frame;

    static void Log(string text) { Debug.Log("screen: " + text); }

    void Start()
    {
        quad = new Mesh();
        quad.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0),
                                        new Vector3(1, -1, 0) };
        quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        red = new Material(kRed);
        green = new Material(kGreen);
        Log("size=" + Screen.width + "x" + Screen.height + " folder=" + Application.persistentDataPath);
    }

    void Square(Material material, float x, float y)
    {
        Camera cam = GetComponent<Camera>();
        Vector3 at = cam.ViewportToWorldPoint(new Vector3(x, y, 5));
        Graphics.DrawMesh(quad, Matrix4x4.TRS(at, Quaternion.identity, new Vector3(0.5f, 0.5f, 0.5f)), material, 0);
    }

    void Update()
    {
        Square(red, 0.15f, 0.8f);
        Square(green, 0.85f, 0.2f);
        if (++frame == 2)
        {
            Application.CaptureScreenshot("replaced.png");
            Application.CaptureScreenshot("shot.png");
            StartCoroutine(ReadBack());
        }
        // A folder that does not exist below the persistent data path: the write fails, logged.
        if (frame == 3)
            Application.CaptureScreenshot("missing/shot.png");
    }

    static string Centre(Texture2D texture)
    {
        Color c = texture.GetPixel(texture.width / 2, texture.height / 2);
        return (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," + (int)(c.b * 255 + 0.5f);
    }

    IEnumerator ReadBack()
    {
        yield return new WaitForEndOfFrame();
        // Window rectangles around the red square (72, 256), the green one (408, 64) and the bottom left.
        Rect[] rects = { new Rect(62, 246, 20, 20), new Rect(398, 54, 20, 20), new Rect(0, 0, 8, 8) };
        string text = "read";
        foreach (Rect r in rects)
        {
            Texture2D texture = new Texture2D((int)r.width, (int)r.height, TextureFormat.RGB24, false);
            texture.ReadPixels(r, 0, 0);
            text += " " + Centre(texture);
        }
        Log(text);
    }
}
}
